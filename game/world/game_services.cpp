// The published game services.
#include "game/world/game_services.hpp"

GameServices* gGameServices = nullptr;
