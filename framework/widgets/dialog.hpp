// A movable message window: a header line, word-wrapped body text, a footer
// line and no, one or two buttons. Its buttons live beside it in the widget
// manager; their presses reach the dialog's listener with the dialog's id.
#pragma once

#include <string>

#include "framework/widgets/button_listener.hpp"
#include "framework/widgets/widget.hpp"

namespace Orvo {

class DialogButton;
class DialogListener;
class Font;
class Image;

// The result a dialog holds until one of its buttons is released.
constexpr int kDialogNoResult = 2147483647;

class Dialog : public Widget, public ButtonListener {
public:
    enum ButtonMode {
        BUTTONS_NONE = 0,
        BUTTONS_YES_NO = 1,
        BUTTONS_OK_CANCEL = 2,
        BUTTONS_FOOTER = 3,  // one button labelled with the footer
    };
    enum { ID_YES = 1000, ID_NO = 1001, ID_OK = 1000, ID_CANCEL = 1001, ID_FOOTER = 1000 };
    enum {
        COLOR_HEADER = 0,
        COLOR_LINES = 1,
        COLOR_FOOTER = 2,
        COLOR_BUTTON_TEXT = 3,
        COLOR_BUTTON_TEXT_HILITE = 4,
        COLOR_BKG = 5,
        COLOR_OUTLINE = 6,
        NUM_COLORS = 7,
    };

    // Button captions shared by every dialog.
    static std::string YES_STRING;
    static std::string NO_STRING;
    static std::string OK_STRING;
    static std::string CANCEL_STRING;

    Dialog(int id, bool isModal, const std::string& header, const std::string& lines, const std::string& footer,
           int buttonMode);
    // Deletes the buttons and the fonts.
    ~Dialog() override;

    virtual void SetButtonFont(Font* font);
    // Keep a duplicate of the font.
    virtual void SetHeaderFont(Font* font);
    virtual void SetLinesFont(Font* font);
    virtual int GetPreferredHeight(int width);
    virtual bool IsModal();
    // Runs application steps until a button is released or the dialog
    // leaves the tree; returns the released button's id, or
    // kDialogNoResult.
    virtual int WaitForResult(bool autoKill);

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Draw(Graphics* g) override;
    void OrderInManagerChanged() override;
    void SetColor(int index, const Color& color) override;
    using Widget::Resize;
    void Resize(int x, int y, int width, int height) override;
    using Widget::MouseDown;
    using Widget::MouseUp;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

    using ButtonListener::ButtonPress;
    void ButtonPress(int id) override;
    void ButtonDepress(int id) override;

    DialogListener* mDialogListener;  // the application, when one exists
    Image* mComponentImage = nullptr;  // not owned
    DialogButton* mYesButton = nullptr;  // owned
    DialogButton* mNoButton = nullptr;   // owned
    std::string mDialogHeader;
    std::string mDialogFooter;
    std::string mDialogLines;
    int mButtonMode;
    Font* mHeaderFont = nullptr;  // owned; made on first use
    Font* mLinesFont = nullptr;   // owned; made on first use
    int mTextAlign = 0;
    int mLineSpacingOffset = 0;
    int mButtonHeight = 24;
    Insets mBackgroundInsets;
    Insets mContentInsets{24, 24, 24, 24};
    int mSpaceAfterHeader = 10;
    bool mDragging = false;
    int mDragMouseX = 0;
    int mDragMouseY = 0;
    int mId;
    bool mIsModal;
    int mResult = kDialogNoResult;
    int mButtonHorzSpacing = 8;
    int mButtonSidePadding = 0;

protected:
    void EnsureFonts();
};

}  // namespace Orvo
