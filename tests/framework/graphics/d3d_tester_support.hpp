// A software 3D device with faults that can be switched on, for the
// capability test: wrong blending, a lost alpha stage, a one-pixel shift of
// draws that start left of the target, one pixel nudged after a chosen
// scene, and calls that fail with a chosen result. It also counts its scenes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/soft3d/soft_device3d.hpp"

namespace OrvoTest {

class FaultyDevice3D : public Platform::SoftDevice3D {
public:
    enum Call { GetCapsCall, SetTargetCall, BeginCall, ClearCall, EndCall, DrawCall, TextureCall, LockCall };

    explicit FaultyDevice3D(const Platform::Device3DCaps& caps = Platform::Device3DCaps()) : SoftDevice3D(caps) {}

    // Rewrites the state a draw sees (the device's own state stays).
    std::function<void(Platform::Device3DState&)> alterState;
    // Draws with a vertex left of this x are moved one pixel right.
    float shiftLeftOf = -1e9f;
    // After this scene (1 = the first) one pixel of the target changes by
    // one step of blue.
    int nudgeScene = 0;
    // The n-th call of a kind (1 = the first; 0 = every one) fails.
    void Fail(Call call, Platform::D3DResult result, int nth = 0) { failures[call] = {result, nth}; }

    // GetCaps reports no video memory (the device still has its own).
    bool hideMemory = false;
    int scenes = 0;
    // Also counts the scenes begun, across devices.
    int* sceneTally = nullptr;

    Platform::D3DResult GetCaps(Platform::Device3DCaps& out) override
    {
        if (const auto r = Injected(GetCapsCall))
            return r;
        const Platform::D3DResult r = SoftDevice3D::GetCaps(out);
        if (hideMemory)
            out.videoMemory = 0;
        return r;
    }
    Platform::D3DResult SetRenderTarget(Platform::Surface* target) override
    {
        if (const auto r = Injected(SetTargetCall))
            return r;
        return SoftDevice3D::SetRenderTarget(target);
    }
    Platform::D3DResult BeginScene() override
    {
        if (const auto r = Injected(BeginCall))
            return r;
        ++scenes;
        if (sceneTally)
            ++*sceneTally;
        return SoftDevice3D::BeginScene();
    }
    Platform::D3DResult Clear(uint32_t argb) override
    {
        if (const auto r = Injected(ClearCall))
            return r;
        return SoftDevice3D::Clear(argb);
    }
    Platform::D3DResult EndScene() override
    {
        if (const auto r = Injected(EndCall))
            return r;
        const Platform::D3DResult r = SoftDevice3D::EndScene();
        if (r == 0 && scenes == nudgeScene)
            Nudge();
        return r;
    }
    Platform::D3DResult CreateTexture(int width, int height, uint32_t format,
                                      std::shared_ptr<Platform::Texture3D>& out) override
    {
        if (const auto r = Injected(TextureCall))
            return r;
        const Platform::D3DResult r = SoftDevice3D::CreateTexture(width, height, format, out);
        if (r == 0 && failures.count(LockCall))
            out->SetLockFailure(failures[LockCall].result);
        return r;
    }
    Platform::D3DResult DrawPrimitive(Platform::PrimitiveType type, uint32_t vertexFormat, const void* vertices,
                                      int count) override
    {
        if (const auto r = Injected(DrawCall))
            return r;
        std::vector<Platform::TLVertex> copy;
        if (vertexFormat == Platform::kFormatTLVertex && count > 0) {
            copy.assign(static_cast<const Platform::TLVertex*>(vertices),
                        static_cast<const Platform::TLVertex*>(vertices) + count);
            bool left = false;
            for (const auto& v : copy)
                left = left || v.x < shiftLeftOf;
            if (left) {
                for (auto& v : copy)
                    v.x += 1.0f;
            }
            vertices = copy.data();
        }
        const Platform::Device3DState saved = mState;
        if (alterState)
            alterState(mState);
        const Platform::D3DResult r = SoftDevice3D::DrawPrimitive(type, vertexFormat, vertices, count);
        mState = saved;
        return r;
    }

private:
    struct Failure {
        Platform::D3DResult result = 0;
        int nth = 0;
    };

    Platform::D3DResult Injected(Call call)
    {
        const int n = ++callCounts[call];
        auto it = failures.find(call);
        if (it == failures.end() || call == LockCall)
            return 0;
        return it->second.nth == 0 || it->second.nth == n ? it->second.result : 0;
    }

    void Nudge()
    {
        Platform::Surface* target = GetRenderTarget();
        Platform::SurfaceLock lock;
        if (!target || target->Lock(lock) != 0)
            return;
        // Bit 0 of a pixel is the lowest bit of blue in every layout here.
        uint8_t* pixel = lock.pixels + 5 * size_t(lock.pitch) + 5 * size_t(lock.format.BytesPerPixel());
        pixel[0] ^= 1;
        target->Unlock();
    }

    std::map<Call, Failure> failures;
    std::map<Call, int> callCounts;
};

}  // namespace OrvoTest
