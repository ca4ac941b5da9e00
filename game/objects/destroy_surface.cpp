// cDestroySurface: counting hits over the group, the growing crack and
// breaking.
#include "game/objects/destroy_surface.hpp"

#include "framework/graphics/image.hpp"
#include "game/world/folder.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/sound_table.hpp"
#include "game/world/world.hpp"

namespace {

constexpr int32_t kCrackStep = 10;

}  // namespace

int32_t CrackTarget(int32_t hitsLeft) { return kCrackFull - hitsLeft * kCrackFull / kSurfaceHits; }

cDestroySurface::cDestroySurface() = default;

std::unique_ptr<cInstance> cDestroySurface::Create() { return std::make_unique<cDestroySurface>(); }

void cDestroySurface::Init()
{
    UpdateBounds();
    crackImage = nullptr;
    if (gImageCache != nullptr) {
        crackImage = FindOrLoadImage(gImageCache, kCrackImagePath, 0)->image;
        // The stages stand one above the other in the file.
        if (crackImage != nullptr)
            crackImage->celRows = kCrackCels;
    }
    hitsLeft = kSurfaceHits;
    crackPhase = 0;
    crackTarget = 0;
}

bool cDestroySurface::OnImpact(float force, cInstance* source, const vec2& point, uint8_t direct)
{
    if (direct != 0 && parent != nullptr) {
        // The top-level folder hands the hit to every surface of the group,
        // this one included, as a forwarded impact.
        cInstance* top = parent;
        while (top->GetParent() != nullptr)
            top = top->GetParent();
        top->OnImpact(force, source, point, 1);
        PlayObjectSound(this, "BREAK_SURFACE", 1.0f);
        return false;
    }
    hitsLeft -= 1;
    crackTarget = CrackTarget(hitsLeft);
    return false;
}

void cDestroySurface::Update()
{
    if (crackPhase < crackTarget) {
        crackPhase += kCrackStep;
        return;
    }
    if (hitsLeft <= 0 && crackTarget >= kCrackFull && crackPhase >= kCrackFull && parent != nullptr)
        BreakGroup();
}

void cDestroySurface::BreakGroup()
{
    // The direct parent's children only: a group may hold several folders
    // that break one by one.
    cFolder* folder = parent;
    for (uint32_t i = 0; i < folder->GetChildren().count; ++i) {
        cInstance* child = folder->GetChildren().At<cInstance>(i);
        if (child == nullptr)
            continue;
        if (child->GetProto() != nullptr && (child->GetProto()->flags & PROTO_SWITCHABLE_EDGES))
            DisableObjectCollision(child, world);
        child->ClearFlag(INSTANCE_ENABLED);
    }
    PlayObjectSound(this, "DESTROY_SURFACE", 1.0f);
}

void cDestroySurface::Draw()
{
    cInstance::Draw();
    if (proto == nullptr || !(proto->flags & PROTO_OBJECT_FLAG))
        return;
    // Tiled drawing takes its tiles from the first cel: only untiled
    // surfaces show the stages.
    const int cel = crackPhase < kCrackFull ? crackPhase * kCrackCels / kCrackFull : kCrackCels - 1;
    DrawImage(crackImage, cel, nullptr);
}
