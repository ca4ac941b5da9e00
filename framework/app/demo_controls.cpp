/*
 * Translates the keys and typed times that steer a demo replay into changes of DemoControlState or
 * into update counts to jump to. Positions are counted in updates, and the frame time in
 * milliseconds converts between them and clock time, which is measured back from the demo's end.
 * Nothing here performs a jump or shows a dialog: the functions store or return a target, or
 * return an action for the caller. Sums are made in 64 bits and clamped to 32 at the end.
 */
#include "framework/app/demo_controls.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "framework/base/common.hpp"

namespace Orvo {

namespace {

int32_t ClampToInt32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A frame time that cannot divide counts as one millisecond.
int64_t SafeFrameTime(int32_t frameTime)
{
    return frameTime > 0 ? frameTime : 1;
}

// The integer at the start of a piece as atoi reads it, limited so that
// folding many pieces cannot overflow.
int64_t PieceValue(const std::string& piece)
{
    // Text without leading digits, an empty piece included, counts as 0.
    long long value = std::strtoll(piece.c_str(), nullptr, 10);
    return std::clamp<long long>(value, -1000000000LL, 1000000000LL);
}

}  // namespace

DemoKeyAction HandleDemoKeyChar(int character, DemoControlState& state, uint32_t now)
{
    const int64_t frame = SafeFrameTime(state.frameTime);
    // With a 10 ms frame, key 8 gives 10000 / 10 = 1000 updates before the end. The result is not
    // compared with the current update, so in a short demo it can be negative.
    auto beforeEnd = [&](int64_t ms) { return ClampToInt32(int64_t(state.demoEndTick) - ms / frame); };
    switch (character) {
    case '+': state.updateSpeed *= 1.5; break;
    case '-': state.updateSpeed /= 1.5; break;
    case '=': state.updateSpeed = 1.0; break;
    case 'P':
    case 'p':
        state.paused = !state.paused;
        // Done on pausing and on resuming alike, so time gathered before the key press is not
        // carried over.
        state.pendingTime = 0;
        state.lastPendingTick = now;
        break;
    case 'N':
    case 'n':
        // Widened first, since adding 1 to the largest int32_t would overflow.
        state.demoJumpTarget = ClampToInt32(int64_t(state.updateCount) + 1);
        state.demoAdvanceOne = true;
        break;
    case 'M':
    case 'm': state.demoFastForward = true; break;
    case 'L':
    // This and the next two actions leave the state untouched; the caller carries them out.
    case 'l': return DemoKeyAction::ShowJumpPointList;
    case 'J':
    case 'j': return DemoKeyAction::ShowJumpToTime;
    case 'S':
    case 's': return DemoKeyAction::ToggleSound;
    case '0': state.demoJumpTarget = state.demoEndTick; break;
    case '4': state.demoJumpTarget = beforeEnd(120000); break;
    case '5': state.demoJumpTarget = beforeEnd(90000); break;
    case '6': state.demoJumpTarget = beforeEnd(60000); break;
    case '7': state.demoJumpTarget = beforeEnd(30000); break;
    case '8': state.demoJumpTarget = beforeEnd(10000); break;
    case '9': state.demoJumpTarget = beforeEnd(5000); break;
    default: break;
    }
    return DemoKeyAction::None;
}

int32_t DemoJumpTargetForTime(const std::string& text, int32_t endTick, int32_t frameTime)
{
    int64_t seconds = 0;
    size_t start = 0;
    const std::string typed = text.substr(0, kMaxTypedJumpTime);
    while (true) {
        const size_t colon = typed.find(':', start);
        const std::string piece = typed.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // Each colon moves the earlier pieces up by a factor of 60: 1:30 gives 1, then 1 * 60 + 30
        // = 90. Clamping on every round keeps the next multiplication within 64 bits.
        seconds = std::clamp<int64_t>(seconds * 60 + PieceValue(piece), -4000000000LL, 4000000000LL);
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    // The typed time is time left, and the target lies one second earlier than that. For 1:30, end
    // tick 20000 and a 10 ms frame it is 20000 - 91000 / 10 = 10900. Empty text gives one second
    // before the end.
    return ClampToInt32(int64_t(endTick) - (seconds + 1) * 1000 / SafeFrameTime(frameTime));
}

std::string LimitStoredJumpTime(const std::string& stored)
{
    std::string text = stored.substr(0, kMaxStoredJumpTime);
    // Cuts at the first NUL, so that no embedded terminator or anything behind it remains in the
    // string.
    const size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return text;
}

std::vector<DemoJumpListEntry> BuildDemoJumpList(const std::vector<DemoJumpPoint>& points, int32_t updateCount,
                                                 int32_t endTick, int32_t frameTime)
{
    std::vector<DemoJumpListEntry> entries;
    for (const DemoJumpPoint& point : points) {
        // Points already reached are left out, so a list index does not match an index into
        // points; each entry carries its own update count for that reason.
        if (point.updateCount <= updateCount)
            continue;
        const int64_t ms = (int64_t(endTick) - point.updateCount) * SafeFrameTime(frameTime);
        // Total minutes, not yet reduced to the hour, because the seconds are found by subtracting
        // them. 8000 updates of 10 ms are 80000 ms: 1 minute and 80 - 60 = 20 seconds, shown as
        // 00:01:20.
        const int64_t minutes = ms / 60000;
        const std::string text = StrFormat("%s (%02lld:%02lld:%02lld)", point.name.c_str(), (long long)(ms / 3600000),
                                           (long long)(minutes % 60), (long long)(ms / 1000 - minutes * 60));
        entries.push_back({text, point.updateCount});
    }
    return entries;
}

std::optional<int32_t> DemoJumpListTarget(const std::vector<DemoJumpListEntry>& entries, int index,
                                          int32_t updateCount)
{
    if (index < 0 || size_t(index) >= entries.size())
        return std::nullopt;
    // Checked again with the update count at the time of choosing, as the replay may have passed
    // the point since the list was built.
    if (entries[size_t(index)].updateCount <= updateCount)
        return std::nullopt;
    return entries[size_t(index)].updateCount;
}

double ToggleDemoVolume(DemoVolume& volume)
{
    if (volume.current != 0.0) {
        // Saves the setting, not the current volume: with setting 0.8 and current 0.5, muting and
        // unmuting ends at 0.8.
        volume.saved = volume.setting;
        volume.current = 0.0;
    } else {
        volume.current = volume.saved;
    }
    return volume.current;
}

}  // namespace Orvo
