/*
 * Logs device calls on their way to the base Device3D, so a test can check both what was asked and
 * what came of it. A call fills a Device3DCall, asks the failure table for an injected code, runs
 * the base only when there is none, and is appended to calls with its final result. The base thus
 * still makes its own checks and keeps its state, while an injected failure leaves that state
 * alone. GetCaps stands apart: it is not logged and has its own failure code.
 */
#include "platform/headless/recording_device3d.hpp"

namespace Platform {

// A kind missing from the table and one set back to Ok give the same answer, so Fail with Ok ends
// an injected failure although its entry stays.
D3DResult RecordingDevice3D::Injected(Device3DCall::Kind kind) const {
    const auto it = failures.find(kind);
    return it == failures.end() ? D3DCode::Ok : it->second;
}

// Takes the call by value so callers can move it in together with its vertex copy, and hands the
// result back unchanged so a method can end with it.
D3DResult RecordingDevice3D::Record(Device3DCall call, D3DResult result) {
    call.result = result;
    calls.push_back(std::move(call));
    return result;
}

// Returns copies in call order, vertices included, so the answer stays valid when calls grows.
std::vector<Device3DCall> RecordingDevice3D::CallsOf(Device3DCall::Kind kind) const {
    std::vector<Device3DCall> out;
    for (const auto& c : calls) {
        if (c.kind == kind)
            out.push_back(c);
    }
    return out;
}

D3DResult RecordingDevice3D::GetCaps(Device3DCaps& out) {
    if (capsFailure != D3DCode::Ok)
        return capsFailure;
    return Device3D::GetCaps(out);
}

// An injected failure empties out, so a caller that ignores the code does not go on with an
// earlier texture.
D3DResult RecordingDevice3D::CreateTexture(int width, int height, uint32_t format,
                                           std::shared_ptr<Texture3D>& out) {
    Device3DCall call;
    call.kind = Device3DCall::CreateTexture;
    call.width = width;
    call.height = height;
    call.format = format;
    D3DResult r = Injected(call.kind);
    if (r == D3DCode::Ok)
        r = Device3D::CreateTexture(width, height, format, out);
    else
        out.reset();
    // A bare pointer that owns nothing: it identifies the texture only while that texture lives.
    call.texture = out.get();
    return Record(std::move(call), r);
}

D3DResult RecordingDevice3D::CreatePalette(const PaletteEntry* entries, std::shared_ptr<TexturePalette>& out) {
    Device3DCall call;
    call.kind = Device3DCall::CreatePalette;
    D3DResult r = Injected(call.kind);
    if (r == D3DCode::Ok)
        r = Device3D::CreatePalette(entries, out);
    else
        out.reset();
    return Record(std::move(call), r);
}

// The record shows that the call came and how it ended, but not which target was given.
D3DResult RecordingDevice3D::SetRenderTarget(Surface* target) {
    Device3DCall call;
    call.kind = Device3DCall::SetRenderTarget;
    D3DResult r = Injected(call.kind);
    if (r == D3DCode::Ok)
        r = Device3D::SetRenderTarget(target);
    return Record(std::move(call), r);
}

D3DResult RecordingDevice3D::SetViewport(const Viewport3D& viewport) {
    Device3DCall call;
    call.kind = Device3DCall::SetViewport;
    call.viewport = viewport;
    D3DResult r = Injected(call.kind);
    if (r == D3DCode::Ok)
        r = Device3D::SetViewport(viewport);
    return Record(std::move(call), r);
}

D3DResult RecordingDevice3D::Clear(uint32_t argb) {
    Device3DCall call;
    call.kind = Device3DCall::Clear;
    call.value = argb;
    D3DResult r = Injected(call.kind);
    if (r == D3DCode::Ok)
        r = Device3D::Clear(argb);
    return Record(std::move(call), r);
}

// With an injected failure the base never learns of the scene and stays outside one.
D3DResult RecordingDevice3D::BeginScene() {
    Device3DCall call;
    call.kind = Device3DCall::BeginScene;
    D3DResult r = Injected(call.kind);
    if (r == D3DCode::Ok)
        r = Device3D::BeginScene();
    return Record(std::move(call), r);
}

D3DResult RecordingDevice3D::EndScene() {
    Device3DCall call;
    call.kind = Device3DCall::EndScene;
    D3DResult r = Injected(call.kind);
    if (r == D3DCode::Ok)
        r = Device3D::EndScene();
    return Record(std::move(call), r);
}

D3DResult RecordingDevice3D::SetRenderState(RenderState state, uint32_t value) {
    Device3DCall call;
    call.kind = Device3DCall::RenderState;
    call.state = uint32_t(state);
    call.value = value;
    D3DResult r = Injected(call.kind);
    if (r == D3DCode::Ok)
        r = Device3D::SetRenderState(state, value);
    return Record(std::move(call), r);
}

D3DResult RecordingDevice3D::SetStageState(int stage, StageState state, uint32_t value) {
    Device3DCall call;
    call.kind = Device3DCall::StageState;
    call.stage = stage;
    call.state = uint32_t(state);
    call.value = value;
    D3DResult r = Injected(call.kind);
    if (r == D3DCode::Ok)
        r = Device3D::SetStageState(stage, state, value);
    return Record(std::move(call), r);
}

D3DResult RecordingDevice3D::SetTexture(int stage, Texture3D* texture) {
    Device3DCall call;
    call.kind = Device3DCall::SetTexture;
    call.stage = stage;
    call.texture = texture;
    D3DResult r = Injected(call.kind);
    if (r == D3DCode::Ok)
        r = Device3D::SetTexture(stage, texture);
    return Record(std::move(call), r);
}

D3DResult RecordingDevice3D::DrawPrimitive(PrimitiveType type, uint32_t vertexFormat, const void* vertices,
                                           int count) {
    Device3DCall call;
    call.kind = Device3DCall::Draw;
    call.primitive = type;
    call.vertexFormat = vertexFormat;
    call.count = count;
    // A format other than these three gives size 0; such a call is logged without vertices and
    // left for the base to judge.
    const size_t size = vertexFormat == kFormatTLVertex    ? sizeof(TLVertex)
                        : vertexFormat == kFormatTLVertex2 ? sizeof(TLVertex2)
                        : vertexFormat == kFormatDualVertex ? sizeof(DualTexVertex)
                                                            : 0;
    // Copied because the caller may reuse its buffer after the call. Three TLVertex make 3 *
    // sizeof(TLVertex) bytes, which Vertices<TLVertex>() turns back into three. This comes before
    // the failure check, so a draw made to fail still shows what was sent.
    if (vertices && count > 0 && size > 0) {
        const auto* bytes = static_cast<const uint8_t*>(vertices);
        call.vertices.assign(bytes, bytes + size * size_t(count));
    }
    call.stage = 0;
    D3DResult r = Injected(call.kind);
    if (r == D3DCode::Ok)
        r = Device3D::DrawPrimitive(type, vertexFormat, vertices, count);
    return Record(std::move(call), r);
}

}  // namespace Platform
