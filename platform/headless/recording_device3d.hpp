// A 3D device that draws nothing and records every call with its arguments
// (and a copy of the vertices of each draw), for tests of the code above
// it. Any kind of call can be made to fail with a chosen result code; caps
// are injected like on every device.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/draw/device3d.hpp"

namespace Platform {

struct Device3DCall {
    enum Kind {
        CreateTexture,
        CreatePalette,
        SetRenderTarget,
        SetViewport,
        Clear,
        BeginScene,
        EndScene,
        RenderState,
        StageState,
        SetTexture,
        Draw,
    };
    Kind kind = Draw;
    int stage = 0;            // stage calls and SetTexture
    uint32_t state = 0;       // the render or stage state
    uint32_t value = 0;       // its value; the colour of Clear
    Texture3D* texture = nullptr;
    int width = 0, height = 0;
    uint32_t format = 0;      // of CreateTexture
    PrimitiveType primitive = PrimitiveType::TriangleList;
    uint32_t vertexFormat = 0;
    int count = 0;
    std::vector<uint8_t> vertices;
    Viewport3D viewport;
    D3DResult result = 0;

    // The recorded vertices of a draw as the given layout.
    template <class V>
    std::vector<V> Vertices() const {
        std::vector<V> out(vertices.size() / sizeof(V));
        for (size_t i = 0; i < out.size(); ++i)
            std::memcpy(&out[i], vertices.data() + i * sizeof(V), sizeof(V));
        return out;
    }
};

class RecordingDevice3D : public Device3D {
public:
    // It draws no pixels, so its target never holds its picture.
    explicit RecordingDevice3D(const Device3DCaps& caps = Device3DCaps()) : Device3D(caps) { mCaps.exactReadBack = false; }
    const char* BackendName() const override { return "recording"; }

    D3DResult GetCaps(Device3DCaps& out) override;
    D3DResult CreateTexture(int width, int height, uint32_t format, std::shared_ptr<Texture3D>& out) override;
    D3DResult CreatePalette(const PaletteEntry* entries, std::shared_ptr<TexturePalette>& out) override;
    D3DResult SetRenderTarget(Surface* target) override;
    D3DResult SetViewport(const Viewport3D& viewport) override;
    D3DResult Clear(uint32_t argb) override;
    D3DResult BeginScene() override;
    D3DResult EndScene() override;
    D3DResult SetRenderState(RenderState state, uint32_t value) override;
    D3DResult SetStageState(int stage, StageState state, uint32_t value) override;
    D3DResult SetTexture(int stage, Texture3D* texture) override;
    D3DResult DrawPrimitive(PrimitiveType type, uint32_t vertexFormat, const void* vertices, int count) override;

    // Calls of the kind return the code instead of doing their work (Ok
    // ends that); a non-zero capsFailure makes GetCaps fail.
    void Fail(Device3DCall::Kind kind, D3DResult result) { failures[kind] = result; }
    D3DResult capsFailure = 0;

    std::vector<Device3DCall> calls;
    // Calls of one kind, in order.
    std::vector<Device3DCall> CallsOf(Device3DCall::Kind kind) const;
    size_t Count(Device3DCall::Kind kind) const { return CallsOf(kind).size(); }

    // The caps a test changes after construction.
    Device3DCaps& Caps() { return mCaps; }

protected:
    void DoClear(uint32_t) override {}
    void DoDraw(PrimitiveType, uint32_t, const void*, int) override {}

private:
    D3DResult Injected(Device3DCall::Kind kind) const;
    D3DResult Record(Device3DCall call, D3DResult result);
    std::map<Device3DCall::Kind, D3DResult> failures;
};

}  // namespace Platform
