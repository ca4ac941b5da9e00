// The process-wide cache of sprite images by name: entries with a lock flag
// (kept for the whole run) and a level tag (dropped when a later level has
// loaded), owning their images.
#pragma once

#include <cstdint>

#include "game/world/ptr_list.hpp"

namespace Orvo {
class Image;
}

struct cImageCacheEntry {
    char name[129] = {};  // 128 characters kept and compared, then a NUL
    int32_t useCount = 0;  // fetches so far
    Orvo::Image* image = nullptr;  // owned; null when loading failed
    uint8_t lock = 0;      // kept by both purges
    int32_t levelTag = 0;  // 0: a menu or screen image; else the generation of the level that fetched it
    int32_t holds = 0;     // owners that keep the image across purges (HoldCachedImage)
};

// Loads the named image for the cache (the application's image loader by
// default); the cache owns what it returns.
using ImageCacheLoader = Orvo::Image* (*)(const char* name);

class cImageCache {
public:
    cImageCache() = default;
    // The cache owns its entries.
    cImageCache(const cImageCache&) = delete;
    cImageCache& operator=(const cImageCache&) = delete;
    // Deletes every entry and image.
    ~cImageCache();

    // What a fetch stamps into the entries it finds or loads: the level tag
    // (the play screen sets the level's generation while a level loads, 0
    // after it) and a lock OR-ed in (set while the start-up images load).
    void SetLevelTag(int32_t tag) { levelTag = tag; }
    void SetLockNew(uint8_t lock) { lockNew = lock; }
    // Loads the images of the entries made from now on; null:
    // LoadImageByName.
    void SetLoader(ImageCacheLoader newLoader) { loader = newLoader; }

private:
    // The cache's functions keep its lists.
    friend void InitImageCache(cImageCache* cache);
    friend void ClearImageCache(cImageCache* cache);
    friend cImageCacheEntry* FindOrLoadImage(cImageCache* cache, const char* name, uint8_t lock);
    friend cImageCacheEntry* FindOrLoadImage2(const char* name, cImageCache* cache);
    friend void PurgeUnlockedImages();
    friend void PurgeOtherLevelImages();
    friend void RemoveCachedImage(Orvo::Image* image);
    friend struct ImageCacheTestAccess;

    // The entry of the name in the list, loaded on first use, with this
    // fetch's lock, use and level tag.
    cImageCacheEntry* FindOrLoad(cPtrList& list, const char* name, uint8_t lock);

    cPtrList first;   // cImageCacheEntry*, capacity 1000 after InitImageCache
    cPtrList second;  // the second images of protos, capacity 10
    int32_t levelTag = 0;  // stamped into every entry found or loaded while not 0
    uint8_t lockNew = 0;   // OR-ed into the lock of every entry found or loaded
    ImageCacheLoader loader = nullptr;  // null: LoadImageByName
};

extern cImageCache* gImageCache;
// Raised by one before each level loads.
extern int32_t gImageCacheGeneration;

// The application's image loader (through the game services) with the name:
// the image gets texture flag 0x8, one cel row and its palette form. Null
// for a null name, without game services or when the file cannot be read.
Orvo::Image* LoadImageByName(const char* name);

void InitImageCache(cImageCache* cache);
// Deletes every entry and its image in both lists.
void ClearImageCache(cImageCache* cache);
// The entry of the name in the first list, loaded on first use (a failed
// load gives an entry with a null image, not retried). Each fetch counts a
// use, ORs lock and the cache's lockNew into the entry's lock and stamps
// the cache's level tag; a fetch while the tag is 0 keeps an entry's level
// tag, so a menu fetching a level's image never hands it to the menu purge.
cImageCacheEntry* FindOrLoadImage(cImageCache* cache, const char* name, uint8_t lock);
// The same on the second list (lockNew only).
cImageCacheEntry* FindOrLoadImage2(const char* name, cImageCache* cache);
// Deletes the entries of gImageCache with lock 0, level tag 0 and no hold.
void PurgeUnlockedImages();
// Deletes the entries of gImageCache with lock 0, no hold and a level tag
// other than 0 and gImageCacheGeneration.
void PurgeOtherLevelImages();
// Deletes the first entry of the first list holding image.
void RemoveCachedImage(Orvo::Image* image);
// An owner that keeps an entry's image beyond the next purge holds it and
// releases it when done; held entries survive both purges.
void HoldCachedImage(cImageCacheEntry* entry);
void ReleaseCachedImage(cImageCacheEntry* entry);
