// The sprite image cache.
#include "game/world/image_cache.hpp"

#include <cstring>

#include "framework/graphics/dd_image.hpp"
#include "game/world/game_services.hpp"

// Keeps sprite images in two lists of owned entries, found by name and loaded on a miss. Each
// fetch goes through FindOrLoad, which stamps the entry with the cache's current lock and level
// tag. The two purges later read those stamps, together with the holds, to choose what to delete.
// The purges, and the removal by image, work on gImageCache and do nothing while it is null.
cImageCache* gImageCache = nullptr;
int32_t gImageCacheGeneration = 1;

Orvo::Image* LoadImageByName(const char* name)
{
    if (name == nullptr || gGameServices == nullptr)
        return nullptr;
    std::unique_ptr<Orvo::DDImage> image = gGameServices->LoadImage(name);
    if (image == nullptr)
        return nullptr;
    image->textureFlags |= Orvo::kTextureA8R8G8B8;
    image->celRows = 1;
    image->Palettize();
    // Ownership leaves the unique_ptr here; for a cached image, DeleteEntry deletes it later.
    return image.release();
}

static void DeleteEntry(cImageCacheEntry* entry)
{
    delete entry->image;
    delete entry;
}

static void ClearList(cPtrList& list)
{
    for (uint32_t i = 0; i < list.count; ++i)
        DeleteEntry(list.At<cImageCacheEntry>(i));
    list.count = 0;
}

cImageCache::~cImageCache() { ClearImageCache(this); }

void InitImageCache(cImageCache* cache)
{
    cache->lockNew = 0;
    ClearImageCache(cache);
    ReserveObjectList(cache->first, 1000, 0);
    ReserveObjectList(cache->second, 10, 0);
    cache->levelTag = 0;
}

// Locks and holds are not consulted, so entry pointers kept by callers dangle afterwards.
void ClearImageCache(cImageCache* cache)
{
    ClearList(cache->first);
    ClearList(cache->second);
}

// Names are told apart by their first 128 characters.
static constexpr size_t kNameLength = 128;

cImageCacheEntry* cImageCache::FindOrLoad(cPtrList& list, const char* name, uint8_t lock)
{
    cImageCacheEntry* entry = nullptr;
    for (uint32_t i = 0; i < list.count && entry == nullptr; ++i) {
        cImageCacheEntry* candidate = list.At<cImageCacheEntry>(i);
        if (std::strncmp(candidate->name, name, kNameLength) == 0)
            entry = candidate;
    }
    if (entry == nullptr) {
        entry = new cImageCacheEntry;
        // A name of 128 or more characters gets no NUL from strncpy; the zero-initialised 129th
        // byte ends it.
        std::strncpy(entry->name, name, kNameLength);
        // The loader receives the whole name, though a later name with the same first 128
        // characters gets this same image.
        entry->image = (loader != nullptr ? loader : LoadImageByName)(name);
        PushObject(list, entry);
    }
    // Lock bits only accumulate: a later fetch with lock 0 leaves a locked entry locked.
    entry->lock |= lock | lockNew;
    ++entry->useCount;
    if (levelTag != 0)
        entry->levelTag = levelTag;
    return entry;
}

cImageCacheEntry* FindOrLoadImage(cImageCache* cache, const char* name, uint8_t lock)
{
    return cache->FindOrLoad(cache->first, name, lock);
}

cImageCacheEntry* FindOrLoadImage2(const char* name, cImageCache* cache)
{
    return cache->FindOrLoad(cache->second, name, 0);
}

// Deletes the entries the rule picks and closes the gaps, keeping the order.
template <typename Rule>
static void PurgeList(cPtrList& list, Rule purge)
{
    for (uint32_t i = 0; i < list.count; ++i) {
        cImageCacheEntry* entry = list.At<cImageCacheEntry>(i);
        if (entry->lock == 0 && entry->holds <= 0 && purge(entry)) {
            DeleteEntry(entry);
            // The slot is only nulled, so the indices stay valid until the loop ends and the list
            // is compacted.
            list.items[i] = nullptr;
        }
    }
    CompactObjectList(list);
}

void PurgeUnlockedImages()
{
    if (gImageCache == nullptr)
        return;
    auto menuImage = [](const cImageCacheEntry* e) { return e->levelTag == 0; };
    PurgeList(gImageCache->first, menuImage);
    PurgeList(gImageCache->second, menuImage);
}

void PurgeOtherLevelImages()
{
    if (gImageCache == nullptr)
        return;
    // With generation 5, an entry tagged 4 goes, while those tagged 5 or 0 stay.
    auto earlierLevel = [](const cImageCacheEntry* e) {
        return e->levelTag != 0 && e->levelTag != gImageCacheGeneration;
    };
    PurgeList(gImageCache->first, earlierLevel);
    PurgeList(gImageCache->second, earlierLevel);
}

// Matches by image pointer and deletes the entry whatever its lock or holds.
void RemoveCachedImage(Orvo::Image* image)
{
    if (gImageCache == nullptr || image == nullptr)
        return;
    cPtrList& list = gImageCache->first;
    for (uint32_t i = 0; i < list.count; ++i) {
        cImageCacheEntry* entry = list.At<cImageCacheEntry>(i);
        if (entry->image == image) {
            DeleteEntry(entry);
            list.items[i] = nullptr;
            CompactObjectList(list);
            return;
        }
    }
}

void HoldCachedImage(cImageCacheEntry* entry)
{
    if (entry != nullptr)
        ++entry->holds;
}

// Dropping the last hold deletes nothing; the entry just becomes open to the next purge whose rule
// picks it.
void ReleaseCachedImage(cImageCacheEntry* entry)
{
    if (entry != nullptr && entry->holds > 0)
        --entry->holds;
}
