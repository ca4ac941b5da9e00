// cSecretTrigger: the overlap test and firing once per folder.
#include "game/objects/secret_trigger.hpp"

#include "game/world/context.hpp"
#include "game/world/folder.hpp"
#include "game/world/world.hpp"

namespace {

// The comparisons are strict, so spans that only touch do not overlap: 0 to 10 against a span
// starting at 10 fails on 10 < 10, while one starting at 9 passes.
bool SpansOverlap(float a, float aSize, float b, float bSize) { return a <= b ? b < a + aSize : a < b + bSize; }

}  // namespace

bool RectsOverlap(float ax, float ay, float aw, float ah, float bx, float by, float bw, float bh)
{
    return SpansOverlap(ax, aw, bx, bw) && SpansOverlap(ay, ah, by, bh);
}

cSecretTrigger::cSecretTrigger() = default;

std::unique_ptr<cInstance> cSecretTrigger::Create() { return std::make_unique<cSecretTrigger>(); }

void cSecretTrigger::Init()
{
    UpdateBounds();
    armed = 1;
    collisionCategory = 0;
}

void cSecretTrigger::Update()
{
    cContext* context = world != nullptr ? world->GetOwner() : nullptr;
    if (armed == 0 || context == nullptr || context->GetHero() == nullptr)
        return;
    cInstance* hero = context->GetHero();
    vec2 boxOrigin, boxSize;
    hero->GetLocalBox(boxOrigin, boxSize);
    if (RectsOverlap(x + offsetX, y + offsetY, width, height, hero->GetX() + boxOrigin.x, hero->GetY() + boxOrigin.y, boxSize.x,
                     boxSize.y))
        Fire();
}

// Relies on Update having checked the world and its owner, since neither is tested again here.
void cSecretTrigger::Fire()
{
    armed = 0;
    world->GetOwner()->OnSecretFound();
    // A trigger without a folder has no siblings to quiet; its own flag is already cleared.
    if (parent == nullptr)
        return;
    // Disarming the siblings at once keeps a hero who stands in two areas of the same secret from
    // counting it twice. The loop may meet this trigger too, which changes nothing.
    for (uint32_t i = 0; i < parent->GetChildren().count; ++i) {
        auto* sibling = dynamic_cast<cSecretTrigger*>(parent->GetChildren().At<cInstance>(i));
        if (sibling == nullptr || sibling->proto == nullptr || sibling->proto->type != kTypeSecretTrigger)
            continue;
        sibling->collisionCategory = 0;
        sibling->armed = 0;
    }
}
