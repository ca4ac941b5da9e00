// A kinematic body's masks and response as tests and benches set them on a
// body of their own: the game's bodies set them themselves, and the rest of
// the game reads them through the body's getters.
#pragma once

#include <cstdint>

#include "game/world/kinematic.hpp"

struct KinematicTestAccess {
    static uint16_t& Mask(cKinematic& body) { return body.mask; }
    static uint16_t& ResponseMask(cKinematic& body) { return body.responseMask; }
    static float& Mass(cKinematic& body) { return body.mass; }
    static float& Bounce(cKinematic& body) { return body.bounce; }
    static float& Friction(cKinematic& body) { return body.friction; }
};
