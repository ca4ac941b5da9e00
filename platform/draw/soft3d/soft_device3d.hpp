// The software reference 3D device: draws into the CPU memory of its render
// target, deterministically, with the rules of the device it stands in for:
// pixel centres on integer coordinates, the top-left fill rule, texel
// centres at half-texel offsets, point or bilinear sampling, wrap or clamp
// addressing, the blend factors, the stage operations and the specular add.
#pragma once

#include "platform/draw/device3d.hpp"

namespace Platform {

class SoftDevice3D : public Device3D {
public:
    explicit SoftDevice3D(const Device3DCaps& caps = Device3DCaps());
    const char* BackendName() const override { return "soft"; }
    // The span loops for common sprite draws and fills, and the drawing of
    // a rectangle's two triangles a row at a time, give the same pixels as
    // the general per-pixel pipeline drawing one triangle after the other;
    // tests switch them off to compare the two.
    void SetFastSpans(bool on) { mFastSpans = on; }
    // On (the default), a sprite drawn 1:1 with bilinear filtering on texel
    // corners (every sample halfway between texels both ways) is drawn as
    // texel runs over the texture's half-texel means; off, as filtered runs
    // mixing four texels a pixel. The benchmark compares the two.
    void SetHalfTexelMeans(bool on) { mHalfTexelMeans = on; }
    // On (the default), texel runs blended normally under a white tint of
    // alpha 255 or 254 (sprites drawn 1:1, flipped or not) take each texel's
    // blend terms from planes made once per texture; off, they work them
    // out at every pixel, and flipped sprites go by the general span loop.
    // The benchmark compares the two.
    void SetBlendPlanes(bool on) { mBlendPlanes = on; }
    // On (the default), the span loops take 8 pixels a step on processors
    // that allow it; off, 4. Tests check both.
    static void AllowWideSpans(bool allowed);

    // The columns are limited exactly: every span starts and takes its
    // values where it would without the limit.
    bool LimitsColumns() const override { return true; }
    void LimitColumns(int left, int right) override;

    // A fill this device left to its target (see Surface::DeferFill) is
    // carried out by the end of the scene at the latest.
    D3DResult EndScene() override;

protected:
    void DoClear(uint32_t argb) override;
    void DoDraw(PrimitiveType type, uint32_t vertexFormat, const void* vertices, int count) override;

private:
    bool mFastSpans = true;
    bool mHalfTexelMeans = true;
    bool mBlendPlanes = true;
    int mColumnsLeft = INT_MIN, mColumnsRight = INT_MAX;
    uint64_t mScenes = 0;  // scenes ended
};

}  // namespace Platform
