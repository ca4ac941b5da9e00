/*
 * Sorts Windows virtual key codes into modifier, system and lock keys and the rest: the generic
 * codes count as well as the left and right ones, and an unlisted code gives false.
 */
#include "game/screens/key_presses.hpp"

#include "platform/window/keys.hpp"

namespace Orvo {

bool IsModifierKey(int key)
{
    namespace Vk = Platform::Vk;
    switch (key) {
    case Vk::Shift:
    case Vk::Control:
    case Vk::Menu:
    case Vk::Capital:
    case Vk::LWin:
    case Vk::RWin:
    case Vk::Apps:
    case Vk::NumLock:
    case Vk::Scroll:
    case Vk::LShift:
    case Vk::RShift:
    case Vk::LControl:
    case Vk::RControl:
    case Vk::LMenu:
    case Vk::RMenu:
        return true;
    default:
        return false;
    }
}

}  // namespace Orvo
