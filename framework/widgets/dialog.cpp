/*
 * Lays out and paints a dialog of header, wrapped text, footer and up to two buttons, lets the
 * user drag it, and passes button events on to a DialogListener. The buttons are widgets of the
 * same manager rather than parts of the dialog's drawing, so adding, removing, resizing and
 * reordering the dialog must each be repeated for them. The dialog is their ButtonListener: a
 * release stores the result and then informs the dialog's own listener. GetPreferredHeight and
 * Draw use the same spacing and must be changed together.
 */
#include "framework/widgets/dialog.hpp"

#include "framework/fonts/sys_font.hpp"
#include "framework/graphics/font.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/widgets/dialog_button.hpp"
#include "framework/widgets/dialog_listener.hpp"
#include "framework/widgets/widget_host.hpp"
#include "framework/widgets/widget_manager.hpp"

namespace Orvo {

// Read when a dialog is constructed, so a change reaches only dialogs made afterwards.
std::string Dialog::YES_STRING = "YES";
std::string Dialog::NO_STRING = "NO";
std::string Dialog::OK_STRING = "OK";
std::string Dialog::CANCEL_STRING = "CANCEL";

namespace {

const int kDialogColors[Dialog::NUM_COLORS][3] = {
    {255, 255, 255}, {255, 255, 0}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {80, 80, 80}, {255, 255, 255},
};

DialogButton* MakeButton(int id, ButtonListener* listener, const std::string& label)
{
    auto* button = new DialogButton(id, listener);
    button->mLabel = label;
    return button;
}

}  // namespace

// The listener is taken from the host once, here; a dialog made before the host exists keeps a
// null listener unless it is set later.
Dialog::Dialog(int id, bool isModal, const std::string& header, const std::string& lines,
               const std::string& footer, int buttonMode)
    : mDialogListener(gWidgetHost != nullptr ? gWidgetHost->GetDialogListener() : nullptr),
      mDialogHeader(header),
      mDialogFooter(footer),
      mDialogLines(lines),
      mButtonMode(buttonMode),
      mId(id),
      mIsModal(isModal)
{
    // OK and Cancel share the ids of Yes and No, so listeners handle both pairs alike. A mode not
    // tested here makes no buttons, and both pointers must then be allowed to be null.
    if (buttonMode == BUTTONS_YES_NO || buttonMode == BUTTONS_OK_CANCEL) {
        const bool yesNo = buttonMode == BUTTONS_YES_NO;
        mYesButton = MakeButton(ID_YES, this, yesNo ? YES_STRING : OK_STRING);
        mNoButton = MakeButton(ID_NO, this, yesNo ? NO_STRING : CANCEL_STRING);
    } else if (buttonMode == BUTTONS_FOOTER) {
        mYesButton = MakeButton(ID_FOOTER, this, footer);
    }
    // The default look leaves parts of its 12-pixel margin unpainted and draws a half-transparent
    // shadow, so the dialog does not cover its whole rectangle.
    mHasTransparencies = true;
    mHasAlpha = true;
    mPriority = 1;
    SetColorsRGB(kDialogColors, NUM_COLORS);
}

Dialog::~Dialog()
{
    // The buttons are owned here although a manager may list them; taking them out of it is the
    // work of RemovedFromManager.
    delete mYesButton;
    delete mNoButton;
    delete mHeaderFont;
    delete mLinesFont;
}

void Dialog::EnsureFonts()
{
    // Called before measuring and before drawing, since both use these fonts without a null check.
    // Fonts set earlier are kept.
    if (mHeaderFont == nullptr)
        mHeaderFont = MakeWidgetFont("Arial Unicode MS", 14, kAnsiCharSet);
    if (mLinesFont == nullptr)
        mLinesFont = MakeWidgetFont("Arial Unicode MS", 12, kAnsiCharSet);
}

void Dialog::SetButtonFont(Font* font)
{
    // Each button clones the font, so the caller keeps its own.
    if (mYesButton != nullptr)
        mYesButton->SetFont(font);
    if (mNoButton != nullptr)
        mNoButton->SetFont(font);
}

void Dialog::SetHeaderFont(Font* font)
{
    // Null goes back to the default font, which EnsureFonts makes at the next measuring or
    // drawing. The footer uses this font too.
    delete mHeaderFont;
    mHeaderFont = font != nullptr ? font->Clone() : nullptr;
}

void Dialog::SetLinesFont(Font* font)
{
    delete mLinesFont;
    mLinesFont = font != nullptr ? font->Clone() : nullptr;
}

bool Dialog::IsModal() { return mIsModal; }

int Dialog::GetPreferredHeight(int width)
{
    EnsureFonts();
    int height = mContentInsets.mBottom + mContentInsets.mTop + mBackgroundInsets.mBottom + mBackgroundInsets.mTop;
    // Set once something has been placed, so that a gap is added only between parts and not above
    // the first one.
    bool needSpace = false;
    if (!mDialogHeader.empty()) {
        // The font's top padding is left out here, and Draw moves the header up by the same
        // amount.
        height += mHeaderFont->GetHeight() - mHeaderFont->GetTopPadding();
        needSpace = true;
    }
    if (!mDialogLines.empty()) {
        if (needSpace)
            height += mSpaceAfterHeader;
        Graphics g;
        g.SetFont(mLinesFont);
        // The wrap width must equal that of textRect in Draw, including the 4 pixels for a 2-pixel
        // margin on each side; otherwise the lines could break differently and the height would
        // not fit.
        height += GetWordWrappedHeight(&g,
                                       width - mContentInsets.mRight - mContentInsets.mLeft -
                                           mBackgroundInsets.mRight - mBackgroundInsets.mLeft - 4,
                                       mDialogLines, mLinesFont->GetLineSpacing() + mLineSpacingOffset);
        needSpace = true;
    }
    // In footer mode the footer text is the button's label, so it takes no line of its own.
    if (!mDialogFooter.empty() && mButtonMode != BUTTONS_FOOTER) {
        if (needSpace)
            height += 8;
        height += mHeaderFont->GetLineSpacing();
        needSpace = true;
    }
    if (mYesButton != nullptr) {
        if (needSpace)
            height += 8;
        // With text above, a button 30 pixels high adds 8 + 30 + 8 = 46.
        height += mButtonHeight + 8;
    }
    return height;
}

void Dialog::Draw(Graphics* g)
{
    EnsureFonts();
    if (mComponentImage != nullptr) {
        g->DrawImageBox(Rect(mBackgroundInsets.mLeft, mBackgroundInsets.mTop,
                             mWidth - mBackgroundInsets.mLeft - mBackgroundInsets.mRight,
                             mHeight - mBackgroundInsets.mTop - mBackgroundInsets.mBottom),
                        mComponentImage);
    } else {
        g->SetColor(GetColor(COLOR_OUTLINE, Color(255, 255, 255, 255)));
        // The box keeps 12 pixels free on each side; on the right and bottom that room holds the
        // shadow.
        g->DrawRect(12, 12, mWidth - 25, mHeight - 25);
        g->SetColor(GetColor(COLOR_BKG, Color(80, 80, 80, 255)));
        g->FillRect(13, 13, mWidth - 26, mHeight - 26);
        // Drop shadow along the right and bottom edges.
        g->SetColor(Color(0, 0, 0, 128));
        // The strips meet without overlapping, as a doubly painted corner would be darker. At
        // height 100 this one covers rows 24 to 87 and the bottom one rows 88 to 99.
        g->FillRect(mWidth - 12, 24, 12, mHeight - 36);
        g->FillRect(24, mHeight - 12, mWidth - 24, 12);
    }

    int y = mContentInsets.mTop + mBackgroundInsets.mTop;
    if (!mDialogHeader.empty()) {
        const int top = y - mHeaderFont->GetTopPadding();
        g->SetFont(mHeaderFont);
        g->SetColor(GetColor(COLOR_HEADER));
        WriteCenteredLine(g, top + mHeaderFont->GetAscent(), mDialogHeader);
        y = top + mHeaderFont->GetHeight() + mSpaceAfterHeader;
    }

    g->SetFont(mLinesFont);
    g->SetColor(GetColor(COLOR_LINES));
    const Rect textRect(mBackgroundInsets.mLeft + mContentInsets.mLeft + 2, y,
                        mWidth - mContentInsets.mRight - mBackgroundInsets.mLeft - mContentInsets.mLeft -
                            mBackgroundInsets.mRight - 4,
                        0);
    // The height of the wrapped text decides where the footer goes.
    const int textHeight = WriteWordWrapped(g, textRect, mDialogLines,
                                            mLinesFont->GetLineSpacing() + mLineSpacingOffset, mTextAlign);

    if (!mDialogFooter.empty() && mButtonMode != BUTTONS_FOOTER) {
        g->SetFont(mHeaderFont);
        g->SetColor(GetColor(COLOR_FOOTER));
        WriteCenteredLine(g, y + textHeight + mHeaderFont->GetLineSpacing() + 8, mDialogFooter);
    }
}

void Dialog::Resize(int x, int y, int width, int height)
{
    Widget::Resize(x, y, width, height);
    // The buttons are the manager's children: absolute positions.
    const int bottom = y + height - mContentInsets.mBottom - mBackgroundInsets.mBottom - mButtonHeight;
    if (mYesButton != nullptr && mNoButton != nullptr) {
        // Two buttons share what the insets, the side padding and the gap leave. With width 300,
        // content insets of 10, no background insets, side padding 10 and a gap of 20, each gets
        // (300 - 20 - 20 - 20) / 2 = 120.
        const int w = (width - 2 * mButtonSidePadding - mContentInsets.mRight - mBackgroundInsets.mRight -
                       mBackgroundInsets.mLeft - mContentInsets.mLeft - mButtonHorzSpacing) /
                      2;
        mYesButton->Resize(x + mBackgroundInsets.mLeft + mContentInsets.mLeft + mButtonSidePadding, bottom, w,
                           mButtonHeight);
        mNoButton->Resize(mYesButton->mX + w + mButtonHorzSpacing, mYesButton->mY, w, mButtonHeight);
    } else if (mYesButton != nullptr) {
        // A single button fills the width between the insets; mButtonSidePadding is not applied.
        mYesButton->Resize(x + mBackgroundInsets.mLeft + mContentInsets.mLeft, bottom,
                           width - mContentInsets.mRight - mBackgroundInsets.mRight - mBackgroundInsets.mLeft -
                               mContentInsets.mLeft,
                           mButtonHeight);
    }
}

void Dialog::AddedToManager(WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    // The buttons join the manager after the dialog itself and leave it again in
    // RemovedFromManager.
    if (mYesButton != nullptr)
        manager->AddWidget(mYesButton);
    if (mNoButton != nullptr)
        manager->AddWidget(mNoButton);
}

void Dialog::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    if (mYesButton != nullptr)
        manager->RemoveWidget(mYesButton);
    if (mNoButton != nullptr)
        manager->RemoveWidget(mNoButton);
}

void Dialog::OrderInManagerChanged()
{
    if (mWidgetManager == nullptr)
        return;
    // The buttons are separate widgets in the manager's order, so a dialog brought forward would
    // otherwise cover them.
    if (mYesButton != nullptr)
        mWidgetManager->PutInFront(mYesButton, this);
    if (mNoButton != nullptr)
        mWidgetManager->PutInFront(mNoButton, this);
}

void Dialog::SetColor(int index, const Color& color)
{
    Widget::SetColor(index, color);
    // The dialog keeps the button text colours in its own table and copies them to the buttons'
    // label entries.
    if (index == COLOR_BUTTON_TEXT || index == COLOR_BUTTON_TEXT_HILITE) {
        const int buttonIndex = index == COLOR_BUTTON_TEXT ? ButtonWidget::COLOR_LABEL : ButtonWidget::COLOR_LABEL_HILITE;
        if (mYesButton != nullptr)
            mYesButton->SetColor(buttonIndex, color);
        if (mNoButton != nullptr)
            mNoButton->SetColor(buttonIndex, color);
    }
}

void Dialog::MouseDown(int x, int y, int, int clickCount)
{
    // Only a press with a click count of 1 starts a drag. The position kept is relative to the
    // dialog, which is how MouseDrag uses it.
    if (clickCount != 1)
        return;
    if (gWidgetHost != nullptr)
        gWidgetHost->SetCursor(CURSOR_DRAGGING);
    mDragging = true;
    mDragMouseX = x;
    mDragMouseY = y;
}

void Dialog::MouseDrag(int x, int y)
{
    if (!mDragging)
        return;
    const int oldX = mX;
    const int oldY = mY;
    // The dialog may leave the screen by at most 8 pixels on each side.
    int newX = mX + x - mDragMouseX;
    // With the dialog at 100 and grabbed at 50, a pointer at 70 gives 100 + 70 - 50 = 120.
    int newY = mY + y - mDragMouseY;
    if (newX < -8)
        newX = -8;
    if (newY < -8)
        newY = -8;
    if (mWidgetManager != nullptr) {
        // In an 800-pixel manager a dialog 200 wide can reach x = 608. This limit is applied after
        // the lower one, so it wins for a dialog more than 16 pixels wider than the manager.
        if (newX > mWidgetManager->mWidth - mWidth + 8)
            newX = mWidgetManager->mWidth - mWidth + 8;
        if (newY > mWidgetManager->mHeight - mHeight + 8)
            newY = mWidgetManager->mHeight - mHeight + 8;
    }
    // The grab point stays at least 8 pixels inside the dialog.
    mDragMouseX = x + oldX - newX;
    // The grab point was just recomputed for the new position. Dialog at 0, grabbed at 50, pointer
    // at 20: x is limited from -30 to -8 and the grab point becomes 20 + 0 + 8 = 28, so the dialog
    // follows at once when the pointer turns back.
    if (mDragMouseX > mWidth - 9)
        mDragMouseX = mWidth - 9;
    if (mDragMouseX < 8)
        mDragMouseX = 8;
    mDragMouseY = y + oldY - newY;
    if (mDragMouseY > mHeight - 9)
        mDragMouseY = mHeight - 9;
    if (mDragMouseY < 8)
        mDragMouseY = 8;
    Move(newX, newY);
}

void Dialog::MouseUp(int, int, int, int)
{
    // Releases that did not follow a drag leave the cursor alone.
    if (!mDragging)
        return;
    if (gWidgetHost != nullptr)
        gWidgetHost->SetCursor(CURSOR_POINTER);
    mDragging = false;
}

void Dialog::ButtonPress(int id)
{
    // The listener gets the dialog's id first, then the button's, so one listener can serve
    // several dialogs.
    if ((id == ID_YES || id == ID_NO) && mDialogListener != nullptr)
        mDialogListener->DialogButtonPress(mId, id);
}

void Dialog::ButtonDepress(int id)
{
    if (id != ID_YES && id != ID_NO)
        return;
    // Stored before the listener is called, so the listener can already read the result, and
    // stored even when there is no listener.
    mResult = id;
    if (mDialogListener != nullptr)
        mDialogListener->DialogButtonDepress(mId, id);
}

int Dialog::WaitForResult(bool autoKill)
{
    // Without a host there is nothing to wait on, and the current mResult is returned at once.
    return gWidgetHost != nullptr ? gWidgetHost->WaitForDialogResult(this, autoKill) : mResult;
}

}  // namespace Orvo
