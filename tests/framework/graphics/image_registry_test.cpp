#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "framework/graphics/image_registry.hpp"
#include "framework/graphics/memory_image.hpp"

using namespace Orvo;

TEST(ImageRegistry, ImagesJoinOnConstructionAndLeaveOnDestruction) {
    ImageRegistry registry;
    std::vector<MemoryImage*> removed;
    registry.removeTextureHook = [&removed](MemoryImage* image) { removed.push_back(image); };
    {
        MemoryImage a(&registry);
        MemoryImage b(a);
        EXPECT_EQ(registry.GetImageCount(), 2u);
        EXPECT_TRUE(registry.HasMemoryImage(&a));
        EXPECT_TRUE(registry.HasMemoryImage(&b));
        EXPECT_EQ(b.GetRegistry(), &registry);
        int seen = 0;
        registry.ForEachImage([&seen](MemoryImage*) { ++seen; });
        EXPECT_EQ(seen, 2);
    }
    EXPECT_EQ(registry.GetImageCount(), 0u);
    // Leaving the set also drops the Direct3D data of each image.
    EXPECT_EQ(removed.size(), 2u);
}

TEST(ImageRegistry, CurrentRegistryServesImagesMadeWithoutOne) {
    ImageRegistry mine;
    ImageRegistry::SetCurrent(&mine);
    {
        MemoryImage image;
        EXPECT_EQ(image.GetRegistry(), &mine);
        EXPECT_TRUE(mine.HasMemoryImage(&image));
    }
    ImageRegistry::SetCurrent(nullptr);
    MemoryImage fallback;
    EXPECT_NE(fallback.GetRegistry(), &mine);
    EXPECT_TRUE(fallback.GetRegistry()->HasMemoryImage(&fallback));
}

TEST(ImageRegistry, SaturationTable) {
    ImageRegistry registry;
    EXPECT_EQ(registry.additiveSaturation[0], 0);
    EXPECT_EQ(registry.additiveSaturation[200], 200);
    EXPECT_EQ(registry.additiveSaturation[255], 255);
    EXPECT_EQ(registry.additiveSaturation[511], 255);
}

TEST(ImageRegistry, DestructorDeletesRemainingSharedImages) {
    auto* registry = new ImageRegistry;
    {
        SharedImageHandle h = registry->FindOrAddSharedImage("a", "", nullptr);
        h.sharedImage->image = new MemoryImage(registry);
        h.Release();
    }
    EXPECT_EQ(registry->GetImageCount(), 1u);
    delete registry;  // the sanitizer build reports the image if it leaks
}

TEST(ImageRegistry, ImagesComeAndGoOnTwoThreadsAtOnce) {
    // The loading thread makes and deletes images while the main thread
    // walks the set; the display lock keeps the set whole. The loader starts
    // only once the main thread is walking, so the two always overlap.
    ImageRegistry registry;
    std::atomic<bool> walking{false};
    std::atomic<bool> done{false};
    std::thread loader([&] {
        while (!walking)
            std::this_thread::yield();
        for (int i = 0; i < 2000; ++i) {
            MemoryImage a(&registry);
            auto* b = new MemoryImage(&registry);
            delete b;
        }
        done = true;
    });
    walking = true;
    while (!done)
        registry.ForEachImage([](MemoryImage* image) { image->drawn = true; });
    loader.join();
    EXPECT_EQ(registry.GetImageCount(), 0u);
}
