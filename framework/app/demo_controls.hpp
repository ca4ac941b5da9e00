// The keys that steer a demo playback (speed, pause, single steps, skipping
// to the end, to a typed time or to a named jump point, sound on and off)
// and the contents of the two jump dialogs. The scheduler does the skipping
// from the fields set here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/demo_file.hpp"

namespace Orvo {

// The playback fields the keys change, with what they read.
struct DemoControlState {
    double updateSpeed = 1.0;
    bool paused = false;
    double pendingTime = 0.0;
    uint32_t lastPendingTick = 0;
    int32_t demoJumpTarget = 0;
    bool demoFastForward = false;
    bool demoAdvanceOne = false;
    // read only
    int32_t updateCount = 0;
    int32_t demoEndTick = 0;
    int32_t frameTime = 10;
};

// What the caller still has to do after a key.
enum class DemoKeyAction {
    None,
    ShowJumpPointList,  // 'L'
    ShowJumpToTime,  // 'J'
    ToggleSound,  // 'S'
};

// Acts on one typed character during playback; now is the current tick
// (ms). Characters without a meaning change nothing.
DemoKeyAction HandleDemoKeyChar(int character, DemoControlState& state, uint32_t now);

// The jump target of a typed time "h:m:s", "m:s" or "s", counted back from
// the end of the demo: each ':'-separated piece folds in as
// seconds * 60 + piece (a piece that is not a number counts as 0), and the
// target is endTick - (seconds + 1) * 1000 / frameTime.
int32_t DemoJumpTargetForTime(const std::string& text, int32_t endTick, int32_t frameTime);

// The jump dialog remembers the last typed time under this settings name;
// at most kMaxStoredJumpTime bytes of a stored value are taken.
constexpr char kDemoJumpTimeValue[] = "DemoJumpTime";
constexpr size_t kMaxStoredJumpTime = 999;
// The edit control of the jump dialog holds at most this many characters.
constexpr size_t kMaxTypedJumpTime = 500;
std::string LimitStoredJumpTime(const std::string& stored);

// One line of the jump-point list: the name and the time from the point to
// the end of the demo, "name (hh:mm:ss)".
struct DemoJumpListEntry {
    std::string text;
    int32_t updateCount = 0;
};

// The lines of the jump-point list: the points after the current update, in
// list order.
std::vector<DemoJumpListEntry> BuildDemoJumpList(const std::vector<DemoJumpPoint>& points, int32_t updateCount,
                                                 int32_t endTick, int32_t frameTime);

// The jump target of a double click on a list line (index -1: nothing
// selected): the line's update count while it still lies ahead, else none.
std::optional<int32_t> DemoJumpListTarget(const std::vector<DemoJumpListEntry>& entries, int index,
                                          int32_t updateCount);

// Sound on and off during playback: a channel that is playing is silenced
// and its volume kept; a silent one gets the kept volume back.
struct DemoVolume {
    double current = 0.0;  // the channel's volume now
    double setting = 0.0;  // the application's volume setting
    double saved = 0.0;  // the volume kept while silenced
};
// Returns the volume to set on the channel.
double ToggleDemoVolume(DemoVolume& volume);

}  // namespace Orvo
