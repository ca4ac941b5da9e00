// What widgets need of the application: the pointer's cursor, whether the
// display draws in 3D, the system fonts of widgets that were given none,
// the listener of dialogs and the wait for a modal dialog's result. The
// application object derives from it and publishes itself while it lives.
#pragma once

#include <string>

namespace Orvo {

class Dialog;
class DialogListener;
class Font;

// Cursor kinds of SetCursor.
enum CursorKind : int {
    CURSOR_POINTER = 0,
    CURSOR_HAND = 1,
    CURSOR_DRAGGING = 2,
    CURSOR_TEXT = 3,
    CURSOR_NO = 4,
    CURSOR_SIZEALL = 5,
    CURSOR_SIZENESW = 6,
    CURSOR_SIZENS = 7,
    CURSOR_SIZENWSE = 8,
    CURSOR_SIZEWE = 9,
    CURSOR_WAIT = 10,
    CURSOR_NONE = 11,
    CURSOR_CUSTOM = 12,
    NUM_CURSORS = 13,
};

class WidgetHost {
public:
    WidgetHost() = default;
    virtual ~WidgetHost() = default;
    WidgetHost(const WidgetHost&) = delete;
    WidgetHost& operator=(const WidgetHost&) = delete;

    virtual void SetCursor(int kind) = 0;
    virtual bool Is3DAccelerated() const = 0;
    // A system font of the face, size and character set, owned by the
    // caller.
    virtual Font* MakeDefaultFont(const std::string& face, int pointSize, int charSet) = 0;
    // Where new dialogs report their buttons.
    virtual DialogListener* GetDialogListener() = 0;
    // Runs the application until the dialog has a result, leaves its widget
    // manager or the application ends; the dialog is not deleted meanwhile.
    // Kills the dialog afterwards when asked. Returns the dialog's result.
    virtual int WaitForDialogResult(Dialog* dialog, bool autoKill) = 0;
};

// The host of the living application object; null without one.
extern WidgetHost* gWidgetHost;

// The font a widget draws with when it was given none: the host's system
// font of the face, or one that belongs to no application.
Font* MakeWidgetFont(const std::string& face, int pointSize, int charSet);

}  // namespace Orvo
