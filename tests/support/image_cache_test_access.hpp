// The image cache's lists as tests look into them: which names it holds
// and the room it was set up with. The game reaches entries only through
// the cache's fetch, hold and purge functions.
#pragma once

#include "game/world/image_cache.hpp"

struct ImageCacheTestAccess {
    static const cPtrList& First(const cImageCache& cache) { return cache.first; }
    static const cPtrList& Second(const cImageCache& cache) { return cache.second; }
};
