// The OpenGL 2.1 fixed-function 3D device (platform/draw/gl): made through SDL,
// and only where an OpenGL context can be had.
#pragma once

#include <memory>

#include "platform/draw/device3d.hpp"

namespace Platform {

// A new OpenGL device; null when no OpenGL 2.1 context can be made.
std::unique_ptr<Device3D> CreateGlDevice3D(const Device3DCaps& caps);

}  // namespace Platform
