/*
 * Decides by exclusion: the exact name "headless" and two driver names in any case count as
 * unseen, so empty or unknown names count as seen.
 */
#include "platform/window/display_presence.hpp"

#include <cstdlib>

namespace Platform {

namespace {

bool SameNameAnyCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Folds ASCII letters only, independent of the locale.
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string_view Environment(const char* name)
{
    const char* value = std::getenv(name);
    // A string_view must not be built from null, so an unset variable becomes an empty view. The
    // view points into the environment's own storage.
    return value != nullptr ? std::string_view(value) : std::string_view();
}

}  // namespace

bool DisplayIsSeen(std::string_view windowSystem, std::string_view videoDriver)
{
    if (windowSystem == "headless")
        return false;
    return !SameNameAnyCase(videoDriver, "offscreen") && !SameNameAnyCase(videoDriver, "dummy");
}

bool DisplayIsSeenFromEnvironment()
{
    return DisplayIsSeen(Environment("ORVO_VIDEO"), Environment("SDL_VIDEODRIVER"));
}

}  // namespace Platform
