/*
 * Turns the two answers of the game over screen into screen changes; other names do nothing here.
 */
#include "game/screens/game_over.hpp"

#include "game/screens/fade.hpp"
#include "game/screens/game_app.hpp"

namespace Orvo {

void CGameOver::OnButton(std::string name)
{
    if (name == "btnYes")
        RequestScreenChange(SCREEN_GAME_OVER, SCREEN_LOAD_LEVEL);
    else if (name == "btnNo")
        RequestScreenChange(SCREEN_GAME_OVER, SCREEN_WORLD_MAP);
}

}  // namespace Orvo
