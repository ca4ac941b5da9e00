/*
 * Holds the pointer to the application's host and picks who makes a widget's default font: host or
 * SysFont.
 */
#include "framework/widgets/widget_host.hpp"

#include "framework/fonts/sys_font.hpp"

namespace Orvo {

WidgetHost* gWidgetHost = nullptr;

Font* MakeWidgetFont(const std::string& face, int pointSize, int charSet)
{
    if (gWidgetHost != nullptr)
        return gWidgetHost->MakeDefaultFont(face, pointSize, charSet);
    return new SysFont(face, nullptr, pointSize, charSet);
}

}  // namespace Orvo
