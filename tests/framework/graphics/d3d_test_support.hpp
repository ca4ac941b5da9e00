// A 3D renderer on a headless display whose device is a recording device
// (or the software device), for the renderer tests.
#pragma once

#include <gtest/gtest.h>

#include "dd_test_support.hpp"
#include "framework/graphics/d3d_interface.hpp"
#include "platform/headless/recording_device3d.hpp"
#include "platform/draw/soft3d/soft_device3d.hpp"

namespace OrvoTest {

struct RendererRig {
    DisplayRig display;
    Orvo::D3DInterface renderer;
    Platform::Device3DCaps caps;
    Platform::RecordingDevice3D* recorder = nullptr;  // owned by the renderer
    bool useSoftDevice = false;

    explicit RendererRig(int w = 64, int h = 48) : display(32, w, h) {
        EXPECT_EQ(display.Init(), 0);
        Orvo::gD3DErrorText.clear();
        renderer.deviceFactory = [this]() -> std::unique_ptr<Platform::Device3D> {
            if (useSoftDevice)
                return std::make_unique<Platform::SoftDevice3D>(caps);
            auto device = std::make_unique<Platform::RecordingDevice3D>(caps);
            recorder = device.get();
            return device;
        };
    }

    bool Init() { return renderer.InitFromDDInterface(*display.dd); }
};

}  // namespace OrvoTest
