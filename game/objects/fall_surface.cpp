// cFallSurface: construction.
#include "game/objects/fall_surface.hpp"

cFallSurface::cFallSurface() = default;

cInstance* cFallSurface::Create() { return new cFallSurface(); }
