// cJumpadBack: drawing with the pad's deformation.
#include "game/objects/jumpad_back.hpp"

cJumpadBack::cJumpadBack() = default;

std::unique_ptr<cInstance> cJumpadBack::Create() { return std::make_unique<cJumpadBack>(); }

void cJumpadBack::Draw()
{
    if (proto != nullptr)
        DrawImage(proto->image, proto->cel, deformation);
}
