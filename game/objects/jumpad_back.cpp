// cJumpadBack: drawing with the pad's deformation.
#include "game/objects/jumpad_back.hpp"

cJumpadBack::cJumpadBack() = default;

cInstance* cJumpadBack::Create() { return new cJumpadBack(); }

void cJumpadBack::Draw()
{
    if (proto != nullptr)
        DrawImage(proto->image, proto->cel, deformation);
}
