/*
 * Loads images by name through a SharedImageLoader and checks the handles that come back, the
 * records behind them and the locking during creation. A name starting with "!" yields an empty
 * image, while a file path yields decoded pixels or a record without an image. The lock test
 * overrides the two creation hooks, so a second thread can try the registry's display lock at the
 * moment an image is made.
 */
#include "framework/graphics/shared_image_loader.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/graphics/image_registry.hpp"
#include "framework/graphics/memory_image.hpp"
#include "platform/files/png_file.hpp"
#include "tests/support/temp_dir.hpp"

using namespace Orvo;

namespace {

// Tries the display lock from another thread while a record's image is made.
class LockProbeLoader : public SharedImageLoader {
public:
    explicit LockProbeLoader(ImageRegistry* registry) : SharedImageLoader(registry) {}

    int probes = 0;
    std::atomic<int> otherThreadGotLock{0};

protected:
    MemoryImage* NewImage() override
    {
        Probe();
        return SharedImageLoader::NewImage();
    }
    MemoryImage* LoadRecordImage(const std::string& path) override
    {
        Probe();
        return SharedImageLoader::LoadRecordImage(path);
    }

private:
    void Probe()
    {
        ++probes;
        // The attempt needs a second thread because a recursive lock lets its owner in again.
        // TryLock matters too: a blocking lock would wait for the loading thread, which is itself
        // waiting in join.
        std::thread other([this] {
            Platform::RecursiveLock& lock = mRegistry->GetDisplayLock();
            if (lock.TryLock()) {
                ++otherThreadGotLock;
                lock.Unlock();
            }
        });
        other.join();
    }
};

TEST(SharedImageLoader, ABangNameGetsAnEmptyImageOnceAndLaterCallsShareIt)
{
    ImageRegistry registry;
    SharedImageLoader loader(&registry);
    bool isNew = false;
    SharedImageHandle first = loader.Load("!canvas", "", &isNew);
    EXPECT_TRUE(isNew);
    ASSERT_NE(first.Get(), nullptr);
    EXPECT_EQ(first->width, 0);
    EXPECT_TRUE(registry.HasMemoryImage(first.Get()));

    // isNew is still true from the first call, so the check below shows that Load writes false for
    // an existing record.
    SharedImageHandle again = loader.Load("!CANVAS", "", &isNew);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(again.Get(), first.Get());
}

TEST(SharedImageLoader, AFileNameLoadsThePixelsAndAnUnreadableOneLeavesNoImage)
{
    TestSupport::TempDir dir;
    const std::string path = dir.File("two.png");
    // The half-transparent pixel shows that colours are not premultiplied on loading, which would
    // turn 0x80405060 into about 0x80202830.
    ASSERT_TRUE(Platform::SavePng(path, {0xFF102030u, 0x80405060u}, 2, 1));

    ImageRegistry registry;
    SharedImageLoader loader(&registry);
    bool isNew = false;
    SharedImageHandle loaded = loader.Load(path, "", &isNew);
    EXPECT_TRUE(isNew);
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(loaded->width, 2);
    EXPECT_EQ(loaded->height, 1);
    EXPECT_EQ(loaded->GetBits()[0], 0xFF102030u);
    EXPECT_EQ(loaded->GetBits()[1], 0x80405060u);
    EXPECT_EQ(loaded->filePath, path);

    // A failed load still returns a record, so callers must test Get() and not just sharedImage.
    SharedImageHandle missing = loader.Load(dir.File("missing.png"), "", &isNew);
    EXPECT_TRUE(isNew);
    EXPECT_NE(missing.sharedImage, nullptr);
    EXPECT_EQ(missing.Get(), nullptr);
}

TEST(SharedImageLoader, TheDisplayLockIsHeldWhileARecordsImageIsMade)
{
    TestSupport::TempDir dir;
    ASSERT_TRUE(Platform::SavePng(dir.File("one.png"), {0xFF000000u}, 1, 1));
    ImageRegistry registry;
    LockProbeLoader loader(&registry);
    loader.Load("!made", "", nullptr);
    loader.Load(dir.File("one.png"), "", nullptr);
    loader.Load(dir.File("missing.png"), "", nullptr);
    // One probe at least for each of the three loads. Without this, the zero below would also pass
    // if no hook had run.
    EXPECT_GE(loader.probes, 3);
    EXPECT_EQ(loader.otherThreadGotLock.load(), 0);
    // An existing record makes nothing, and once loading is done the lock
    // is free again.
    const int probes = loader.probes;
    // The earlier handle was a discarded temporary, so this relies on an unreferenced record
    // staying in the registry.
    loader.Load("!made", "", nullptr);
    EXPECT_EQ(loader.probes, probes);
    std::thread other([&] {
        ASSERT_TRUE(registry.GetDisplayLock().TryLock());
        registry.GetDisplayLock().Unlock();
    });
    other.join();
}

}  // namespace
