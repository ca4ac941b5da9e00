/*
 * Checks that named images are loaded once, shared by later lookups and dropped by the right
 * purge. The fixture publishes its own cache, with a fake loader, through gImageCache, because the
 * purge calls take no cache argument. Locks, level tags and hold counts on the entries, together
 * with gImageCacheGeneration, decide what a purge removes. The last two tests use no fixture and
 * call the real loader, first without an application and then with one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.hpp"
#include "game/world/image_cache.hpp"
#include "platform/files/png_file.hpp"
#include "tests/support/game_test_app.hpp"
#include "tests/support/image_cache_test_access.hpp"
#include "tests/support/world_draw.hpp"

namespace {

int gLoads = 0;

// Counts the call before looking at the name, so failed loads show up in gLoads too. Ownership of
// the image leaves as a raw pointer.
Orvo::Image* CountingLoader(const char* name)
{
    ++gLoads;
    if (std::string(name) == "missing")
        return nullptr;
    return WorldTest::SizedImage(4, 4).release();
}

// gImageCache over a cache with the counting loader.
struct CacheFixture : ::testing::Test {
    cImageCache cache;
    CacheFixture()
    {
        gLoads = 0;
        InitImageCache(&cache);
        cache.SetLoader(CountingLoader);
        gImageCache = &cache;
        // Makes 5 the current level: an entry with another nonzero tag, such as 4, is a candidate
        // for PurgeOtherLevelImages, while tag 0 belongs to no level.
        gImageCacheGeneration = 5;
    }
    ~CacheFixture() override
    {
        // Runs before the cache member is destroyed, so the global never points at a dead cache
        // and the tests without a fixture find it null.
        gImageCache = nullptr;
        gImageCacheGeneration = 1;
    }
    // Scans the first list directly, since asking through FindOrLoadImage would create the very
    // entry being looked for.
    bool Has(const char* name) const
    {
        for (uint32_t i = 0; i < ImageCacheTestAccess::First(cache).count; ++i)
            if (std::string(ImageCacheTestAccess::First(cache).At<cImageCacheEntry>(i)->name) == name)
                return true;
        return false;
    }
};

using ImageCache = CacheFixture;

}  // namespace

TEST_F(ImageCache, FindsByNameAndLoadsOnce)
{
    EXPECT_EQ(ImageCacheTestAccess::First(cache).capacity, 1000u);
    EXPECT_EQ(ImageCacheTestAccess::Second(cache).capacity, 10u);
    cImageCacheEntry* a = FindOrLoadImage(&cache, "tree", 0);
    cImageCacheEntry* b = FindOrLoadImage(&cache, "tree", 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->useCount, 2);
    EXPECT_EQ(gLoads, 1);
    EXPECT_NE(a->image, nullptr);

    // A failed load is an entry with no image, not retried.
    EXPECT_EQ(FindOrLoadImage(&cache, "missing", 0)->image, nullptr);
    EXPECT_EQ(FindOrLoadImage(&cache, "missing", 0)->image, nullptr);
    EXPECT_EQ(gLoads, 2);

    // Names equal on their first 128 characters share one entry.
    const std::string base(128, 'n');
    // Both names have 129 characters and differ only in the last, past the compared range. In the
    // next check, 127 against 128 characters, the difference falls inside it.
    EXPECT_EQ(FindOrLoadImage(&cache, (base + "1").c_str(), 0), FindOrLoadImage(&cache, (base + "2").c_str(), 0));
    EXPECT_NE(FindOrLoadImage(&cache, base.substr(0, 127).c_str(), 0), FindOrLoadImage(&cache, base.c_str(), 0));

    // The second list is separate.
    EXPECT_NE(FindOrLoadImage2("tree", &cache), a);
    EXPECT_EQ(ImageCacheTestAccess::Second(cache).count, 1u);
}

TEST_F(ImageCache, LocksAndGenerationsDecideThePurges)
{
    FindOrLoadImage(&cache, "locked", 1);
    // While this is on, new entries are locked even though the lookup passes 0.
    cache.SetLockNew(1);
    FindOrLoadImage(&cache, "preloaded", 0);
    cache.SetLockNew(0);
    FindOrLoadImage(&cache, "menu", 0);
    for (int tag : {4, 5}) {
        cache.SetLevelTag(tag);
        FindOrLoadImage(&cache, ("level" + std::to_string(tag)).c_str(), 0);
    }
    cache.SetLevelTag(4);
    FindOrLoadImage2("second4", &cache);
    cache.SetLevelTag(0);
    EXPECT_EQ(FindOrLoadImage(&cache, "preloaded", 0)->lock, 1);

    // With generation 5 this drops level4 and second4, so it covers both lists; menu has tag 0 and
    // stays.
    PurgeOtherLevelImages();
    EXPECT_FALSE(Has("level4"));
    EXPECT_EQ(ImageCacheTestAccess::Second(cache).count, 0u);
    EXPECT_TRUE(Has("level5"));
    EXPECT_TRUE(Has("menu"));

    PurgeUnlockedImages();
    EXPECT_FALSE(Has("menu"));
    EXPECT_TRUE(Has("level5"));
    EXPECT_TRUE(Has("locked"));
    EXPECT_TRUE(Has("preloaded"));
    // The order of the rest is kept.
    EXPECT_EQ(std::string(ImageCacheTestAccess::First(cache).At<cImageCacheEntry>(0)->name), "locked");
    // The entries went in as locked, preloaded, menu, level4, level5; with menu and level4 gone,
    // level5 moves from index 4 to 2.
    EXPECT_EQ(std::string(ImageCacheTestAccess::First(cache).At<cImageCacheEntry>(2)->name), "level5");
}

TEST_F(ImageCache, AMenuFetchKeepsALevelImagesTag)
{
    cache.SetLevelTag(5);
    cImageCacheEntry* shared = FindOrLoadImage(&cache, "coin", 0);
    cache.SetLevelTag(0);
    // A menu fetches the same image after the level loaded: the level's
    // objects still hold it, so the menu purge must not take it.
    EXPECT_EQ(FindOrLoadImage(&cache, "coin", 0), shared);
    EXPECT_EQ(shared->levelTag, 5);
    PurgeUnlockedImages();
    EXPECT_TRUE(Has("coin"));
    // A later level that fetches it again takes it over.
    gImageCacheGeneration = 6;
    cache.SetLevelTag(6);
    // The nonzero tag 6 replaces 5 on this hit; left at 5, the entry would not match generation 6
    // and the purge below would take it.
    FindOrLoadImage(&cache, "coin", 0);
    cache.SetLevelTag(0);
    PurgeOtherLevelImages();
    EXPECT_TRUE(Has("coin"));
}

TEST_F(ImageCache, HeldImagesOutliveThePurges)
{
    cImageCacheEntry* held = FindOrLoadImage(&cache, "hud", 0);
    HoldCachedImage(held);
    // Tag 3 differs from generation 5, so each purge has a candidate: the untagged hud for the
    // first, old for the second. The holds are what save them.
    cache.SetLevelTag(3);
    cImageCacheEntry* level = FindOrLoadImage(&cache, "old", 0);
    HoldCachedImage(level);
    cache.SetLevelTag(0);
    PurgeUnlockedImages();
    PurgeOtherLevelImages();
    EXPECT_TRUE(Has("hud"));
    EXPECT_TRUE(Has("old"));
    ReleaseCachedImage(held);
    ReleaseCachedImage(held);  // an extra release does not go negative
    ReleaseCachedImage(level);
    // Has to be read before the purges below, which remove the entry behind this pointer.
    EXPECT_EQ(held->holds, 0);
    PurgeUnlockedImages();
    PurgeOtherLevelImages();
    EXPECT_FALSE(Has("hud"));
    EXPECT_FALSE(Has("old"));
}

TEST_F(ImageCache, RemoveAndClear)
{
    Orvo::Image* tree = FindOrLoadImage(&cache, "tree", 0)->image;
    FindOrLoadImage(&cache, "rock", 0);
    RemoveCachedImage(nullptr);
    // Removal goes by image pointer, not by name. The count of 1 below shows that the null call
    // before it took nothing.
    RemoveCachedImage(tree);
    EXPECT_FALSE(Has("tree"));
    EXPECT_EQ(ImageCacheTestAccess::First(cache).count, 1u);
    FindOrLoadImage2("glow", &cache);
    ClearImageCache(&cache);
    EXPECT_EQ(ImageCacheTestAccess::First(cache).count, 0u);
    EXPECT_EQ(ImageCacheTestAccess::Second(cache).count, 0u);
}

TEST(ImageCacheLoader, NeedsAnApplicationAndAName)
{
    EXPECT_EQ(LoadImageByName(nullptr), nullptr);
    EXPECT_EQ(LoadImageByName("data/none.png"), nullptr);  // no game services
    // Without a cache nothing is purged or removed.
    PurgeUnlockedImages();
    PurgeOtherLevelImages();
    RemoveCachedImage(nullptr);
}

TEST(ImageCacheLoader, LoadsThroughTheApplicationAndPreparesTheSprite)
{
    TestSupport::TempDir dir;
    ShellTest::VirtualClock clock;
    TestSupport::GameTestApp app(dir);
    app.Init();
    const std::vector<uint32_t> pixels = {0xFFFF0000, 0xFF00FF00, 0xFF00FF00, 0xFFFF0000};
    ASSERT_TRUE(Platform::SavePng(dir.File("sprite.png"), pixels, 2, 2));
    // The caller owns the returned image; declared after app, it is destroyed before the
    // application is.
    std::unique_ptr<Orvo::Image> image(LoadImageByName(dir.File("sprite.png").c_str()));
    ASSERT_NE(image, nullptr);
    auto* loaded = dynamic_cast<Orvo::MemoryImage*>(image.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetWidth(), 2);
    EXPECT_EQ(loaded->celRows, 1);
    EXPECT_TRUE(loaded->textureFlags & 0x8);
    EXPECT_NE(loaded->colorIndices, nullptr);  // two colours: the palette form
    EXPECT_EQ(LoadImageByName(dir.File("none.png").c_str()), nullptr);
}
