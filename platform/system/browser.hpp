// Hands a web address to the desktop's browser launcher ("xdg-open"). The
// address goes to the launcher as one argument, never through a shell.
#pragma once

#include <string_view>

namespace Platform {

// False when the address is not openable (IsOpenableUrl) or the launcher
// could not be started; the launcher's own outcome is not awaited.
bool LaunchBrowser(std::string_view url);

}  // namespace Platform
