// The pending level: what the main menu or the world map chose, read by the
// level loading screen when it builds the play screen.
#pragma once

#include <cstdint>
#include <string>

namespace Orvo {

// "DATA\MAPS\map%d-%d.map" with the 1-based stage and level.
extern std::string gPendingMapFile;
// The key of the tip shown while the level loads.
extern std::string gPendingTipName;
extern uint8_t gPendingBonusLevel;
extern uint8_t gPendingLastOfMap;
extern uint8_t gPendingLastOfStage;

}  // namespace Orvo
