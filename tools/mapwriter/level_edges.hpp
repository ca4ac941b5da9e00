// The bounds of a level's playable area: a hero who leaves it sideways is
// stopped by a wall at the map's end, one who falls out of it at the bottom
// (down a hole, off a ledge) touches a lose trigger and loses a life.
#pragma once

#include "tools/mapwriter/map_writer.hpp"

namespace MapWriter {

// The lose trigger reaches this far up into the map from its bottom edge,
// so that it lies in the view (and is updated and met) while the camera
// rests on the map's bottom, as it does when the hero falls there.
constexpr float kLoseTriggerRise = 40;
// The lowest terrain stays at least this far above the lose trigger (a hero
// standing there keeps clear of it): deeper terrain makes the map taller.
constexpr float kLoseTriggerClearance = 100;
// The end walls stand this far inside the map's edges. The camera stops at
// the edges; a hero standing against a wall is drawn wider than its box (by
// up to 18 on each side), and the inset keeps its whole picture in the view.
constexpr float kEndWallInset = 32;
// The end walls and the trigger reach this far beyond the map's edges, so
// that a hero thrown above the top or falling fast cannot pass round them.
constexpr float kEdgeOverreach = 2000;

// Adds to the map, in its layer "player" (the last layer when there is
// none): the lose trigger across the map's bottom, and solid walls just
// inside its left and right edges. The map grows taller when its terrain reaches
// too low for the trigger.
void AddLevelEdges(Map& map);

}  // namespace MapWriter
