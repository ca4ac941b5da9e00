// The SDL-to-Windows key table: which virtual-key code an SDL key press
// gives. Letters and the punctuation keys follow the keyboard layout (the
// SDL key code), as virtual keys do; every other key follows its position
// (the SDL scan code). Keypad keys give the numpad codes with Num Lock on
// and the cursor-block codes with it off.
#pragma once

#include <cstdint>
#include <vector>

namespace Platform {

struct SdlKeyMapping {
    uint8_t vk = 0;         // 0: the key has no virtual-key code
    bool extended = false;  // the key is an extended key (right Ctrl/Alt, cursor block, ...)
};

// scancode: SDL_Scancode; keycode: SDL_Keycode.
SdlKeyMapping VirtualKeyFromSdl(int scancode, int keycode, bool numLock);

// The SDL scan code of the first table entry that gives vk with Num Lock
// on (0 when none does).
int SdlScancodeFromVirtualKey(uint8_t vk);

// Every virtual-key code the table can give, ascending.
std::vector<uint8_t> MappedVirtualKeys();

}  // namespace Platform
