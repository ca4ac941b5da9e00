#include <gtest/gtest.h>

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
