// cBullet: construction and its operations.
#include "game/objects/bullet.hpp"

cBullet::cBullet() = default;

cInstance* cBullet::Create() { return new cBullet(); }

void cBullet::SetFlags(cBullet* bullet, uint16_t flags) { bullet->bulletFlags = flags; }

bool cBullet::IsOwnedBy(const cInstance* object)
{
    return object != nullptr && (launcher.Get() == object || secondOwner.Get() == object);
}
