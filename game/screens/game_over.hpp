// The game over screen Orvo::CGameOver (screen 10): replay the level or go
// back to the world map.
#pragma once

#include <string>

#include "game/screens/base_menu.hpp"

namespace Orvo {

class CGameOver : public CBaseMenu {
public:
    explicit CGameOver(const std::string& uiName) : CBaseMenu(uiName) {}

    // "btnYes" loads the same pending level again, "btnNo" goes to the map.
    void OnButton(std::string name) override;
};

}  // namespace Orvo
