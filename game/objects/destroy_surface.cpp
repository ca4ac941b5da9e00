// cDestroySurface: construction.
#include "game/objects/destroy_surface.hpp"

cDestroySurface::cDestroySurface() = default;

cInstance* cDestroySurface::Create() { return new cDestroySurface(); }
