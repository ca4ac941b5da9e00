#include "platform/device3d.hpp"

namespace Platform {

// The OpenGL device is not part of this build: the software device stands in.
std::unique_ptr<Device3D> CreateGlDevice3D(const Device3DCaps&) {
    return nullptr;
}

}  // namespace Platform
