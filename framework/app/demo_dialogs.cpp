/*
 * Shows small captioned windows over the application's screen and runs them modally. The base
 * constructor measures the font and sizes the window from it, and the derived constructors then
 * fill the client area with their widgets. RunDemoDialog puts a dialog into a widget tree of its
 * own and feeds it window messages through DeliverToDialog; the widgets answer with callbacks,
 * which store a result and set the ended flag. That flag stops the loop, and the caller reads the
 * result from the dialog object, which it owns throughout.
 */
#include "framework/app/demo_dialogs.hpp"

#include <algorithm>
#include <utility>

#include "framework/app/orvo_app_base.hpp"
#include "framework/fonts/sys_font.hpp"
#include "framework/graphics/font.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/widgets/bevel.hpp"
#include "framework/widgets/button_widget.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "platform/window/keys.hpp"
#include "platform/window/message.hpp"
#include "platform/window/window.hpp"

namespace Orvo {

namespace {

using Platform::MessageKind;

const Color kCaptionColor(10, 36, 106, 255);

// Either way the caller gets a font of its own, which mFont then owns, so the dialog does not
// depend on how long the passed font lives.
Font* MakeDialogFont(Font* font)
{
    if (font != nullptr)
        return font->Clone();
    return MakeWidgetFont("Tahoma", 8, kAnsiCharSet);
}

}  // namespace

// ---------------------------------------------------------------- the window

DemoDialog::DemoDialog(const std::string& caption, int clientWidthUnits, int clientHeightUnits, Font* font)
    : mCaption(caption), mFont(MakeDialogFont(font))
{
    // The order matters from here on: the base units feed the conversions to pixels, those give
    // the client size, and that gives the window size the close box is placed by. The lower bound
    // of 1 keeps a tiny font from collapsing every size to nothing.
    mBaseUnitX = std::max(1, AverageCharWidth(mFont.get()));
    mBaseUnitY = std::max(1, mFont->GetHeight());
    mClientWidth = UnitsToPixelsX(clientWidthUnits);
    mClientHeight = UnitsToPixelsY(clientHeightUnits);
    // With a base unit of 6, a client width of 200 units is 300 pixels and the window is 306 wide,
    // 3 for the frame on each side.
    mWidth = mClientWidth + 2 * kFrame;
    mHeight = CaptionHeight() + mClientHeight + 2 * kFrame;

    mCloseBox = std::make_unique<ButtonWidget>(ID_CLOSE_BOX, this);
    mCloseBox->mLabel = "x";
    mCloseBox->SetFont(mFont.get());
    // Four pixels less than the caption bar leaves 2 above and 2 below the box: a caption of 19
    // gives a box of 15.
    const int box = CaptionHeight() - 4;
    mCloseBox->Resize(mWidth - kFrame - 2 - box, kFrame + 2, box, box);
    AddWidget(mCloseBox.get());
}

DemoDialog::~DemoDialog()
{
    // The children are members; they leave the tree before they go.
    RemoveAllWidgets(false, false);
}

// Adding half the divisor rounds to the nearest pixel: 5 units at a base of 6 are 30 quarters, and
// (30 + 2) / 4 gives 8.
int DemoDialog::UnitsToPixelsX(int units) const { return (units * mBaseUnitX + 2) / 4; }

// Rounds in the same way by eighths: 15 units at a font height of 13 give (195 + 4) / 8 = 24.
int DemoDialog::UnitsToPixelsY(int units) const { return (units * mBaseUnitY + 4) / 8; }

// The minimum of 14 also keeps the close box, which is 4 smaller, at least 10 pixels wide.
int DemoDialog::CaptionHeight() const { return std::max(14, mFont->GetHeight() + 6); }

Rect DemoDialog::GetClientRect() const
{
    return Rect(kFrame, kFrame + CaptionHeight(), mClientWidth, mClientHeight);
}

void DemoDialog::PlaceInUnits(Widget* child, int x, int y, int width, int height)
{
    PlaceInPixels(child, UnitsToPixelsX(x), UnitsToPixelsY(y), UnitsToPixelsX(width), UnitsToPixelsY(height));
}

void DemoDialog::PlaceInPixels(Widget* child, int x, int y, int width, int height)
{
    // Children are positioned relative to the whole window, so the offset of the client area is
    // added; a negative size becomes 0.
    const Rect client = GetClientRect();
    child->Resize(client.mX + x, client.mY + y, std::max(0, width), std::max(0, height));
}

void DemoDialog::PlaceOnScreen(int screenWidth, int screenHeight)
{
    int x = UnitsToPixelsX(10);
    int y = UnitsToPixelsY(10);
    // A 306 pixel window wanted at x = 15 on a 310 pixel screen moves to 4. On a screen narrower
    // than the window it stays at 0, so the right side is cut off and not the left.
    if (x + mWidth > screenWidth)
        x = std::max(0, screenWidth - mWidth);
    if (y + mHeight > screenHeight)
        y = std::max(0, screenHeight - mHeight);
    Move(x, y);
}

// Only sets a flag, so it can be called from inside a widget callback; RunDemoDialog takes the
// dialog down later. Nothing here clears the flag again.
void DemoDialog::EndDialog() { mEnded = true; }

// Stores no result, so closing the window this way counts as a cancel.
void DemoDialog::Close() { EndDialog(); }

void DemoDialog::AddedToManager(WidgetManager* manager)
{
    // InitialFocus is virtual and names a child of the derived class, so it is asked for here,
    // once the whole object exists, and not in the base constructor.
    Widget::AddedToManager(manager);
    if (Widget* focus = InitialFocus())
        manager->SetFocus(focus);
}

void DemoDialog::ButtonDepress(int id)
{
    if (id == ID_CLOSE_BOX)
        Close();
}

void DemoDialog::Draw(Graphics* g)
{
    // A raised frame around the caption bar and the client area.
    g->SetColor(kBevelFace);
    g->FillRect(0, 0, mWidth, mHeight);
    DrawBevel(g, 0, 0, mWidth, mHeight, kWindowBevel);

    const int caption = CaptionHeight();
    g->SetColor(kCaptionColor);
    g->FillRect(kFrame, kFrame, mWidth - 2 * kFrame, caption);
    // The state changes for the caption stay between PushState and PopState. The clip ends 2
    // pixels before the close box, so a long caption cannot run beneath it.
    g->PushState();
    g->colorCodes = false;
    g->IntersectClipRect(kFrame, kFrame, mCloseBox->mX - 2 - kFrame, caption);
    g->SetFont(mFont.get());
    g->SetColor(Color::White);
    // The text is centred in the bar by its height, and the ascent is added because the y position
    // is that of the baseline.
    g->DrawString(mCaption, kFrame + 4, kFrame + (caption - mFont->GetHeight()) / 2 + mFont->GetAscent());
    g->PopState();
}

// ---------------------------------------------------------------- "Marker List"

JumpPointListDialog::JumpPointListDialog(std::vector<DemoJumpListEntry> entries, int32_t updateCount, Font* font)
    : DemoDialog("Marker List", 200, 200, font), mEntries(std::move(entries)), mUpdateCount(updateCount)
{
    mList = std::make_unique<ListBoxWidget>(ID_LIST, this);
    mList->SetFont(mFont.get());
    // The list fills the client area but for 10 pixels all round.
    PlaceInPixels(mList.get(), 10, 10, mClientWidth - 20, mClientHeight - 20);
    // The lines go in by the order of mEntries, because the index of the selected line is later
    // used to look up the entry there.
    for (const DemoJumpListEntry& entry : mEntries)
        mList->AddItem(entry.text, entry.updateCount);
    mList->FitHorizontalExtent();
    AddWidget(mList.get());
}

// mList is destroyed before the base destructor runs, so the widgets must leave the tree here
// already.
JumpPointListDialog::~JumpPointListDialog() { RemoveAllWidgets(false, false); }

Widget* JumpPointListDialog::InitialFocus() { return mList.get(); }

void JumpPointListDialog::ListBoxDoubleClicked(int, int)
{
    // The selection is read from the list itself, so the callback's arguments are not needed. With
    // nothing selected, or a point that no longer lies ahead of mUpdateCount, there is no target
    // and the window stays open.
    const std::optional<int32_t> target = DemoJumpListTarget(mEntries, mList->GetSelection(), mUpdateCount);
    if (!target)
        return;
    mTarget = target;
    EndDialog();
}

// ---------------------------------------------------------------- "Jump To Time"

JumpToTimeDialog::JumpToTimeDialog(const std::string& remembered, Font* font)
    : DemoDialog("Jump To Time", 200, 50, font)
{
    mEdit = std::make_unique<EditLineWidget>(ID_EDIT, this);
    mEdit->SetFont(mFont.get());
    mEdit->SetMaxChars(int(kMaxTypedJumpTime));
    // The field spans units 5 to 195 of 200 across and 5 to 20 of 50 down; the buttons share the
    // row from 25 to 40.
    PlaceInUnits(mEdit.get(), 5, 5, 190, 15);
    mEdit->SetText(remembered);
    // Typing replaces the remembered time at once.
    mEdit->SelectAll();
    AddWidget(mEdit.get());

    mOkButton = std::make_unique<ButtonWidget>(ID_OK, this);
    mOkButton->mLabel = "Ok";
    mOkButton->SetFont(mFont.get());
    PlaceInUnits(mOkButton.get(), 30, 25, 60, 15);
    AddWidget(mOkButton.get());

    mCancelButton = std::make_unique<ButtonWidget>(ID_CANCEL, this);
    mCancelButton->mLabel = "Cancel";
    mCancelButton->SetFont(mFont.get());
    PlaceInUnits(mCancelButton.get(), 100, 25, 60, 15);
    AddWidget(mCancelButton.get());
}

JumpToTimeDialog::~JumpToTimeDialog() { RemoveAllWidgets(false, false); }

Widget* JumpToTimeDialog::InitialFocus() { return mEdit.get(); }

void JumpToTimeDialog::Ok()
{
    // The text is taken over unchecked, since DemoJumpTargetForTime copes with pieces that are not
    // numbers. The cut holds the result to the limit even if a longer remembered time was put into
    // the field.
    mTypedTime = mEdit->GetText().substr(0, kMaxTypedJumpTime);
    mConfirmed = true;
    EndDialog();
}

void JumpToTimeDialog::ButtonDepress(int id)
{
    // Cancel ends the dialog with mConfirmed still false. Other ids go to the base class, which
    // handles the close box.
    if (id == ID_OK)
        Ok();
    else if (id == ID_CANCEL)
        EndDialog();
    else
        DemoDialog::ButtonDepress(id);
}

void JumpToTimeDialog::EditLineReturn(int) { Ok(); }

void JumpToTimeDialog::EditLineEscape(int) { EndDialog(); }

void JumpToTimeDialog::Draw(Graphics* g)
{
    // The base class fills the whole window, so the line has to be drawn after it.
    DemoDialog::Draw(g);
    // "Ok" is the default button: a dark line around it.
    const ButtonWidget* ok = mOkButton.get();
    g->SetColor(Color::Black);
    g->DrawRect(ok->mX - 1, ok->mY - 1, ok->mWidth + 1, ok->mHeight + 1);
}

// ---------------------------------------------------------------- modal run

namespace {

// Hands one window message to the dialog's manager; false when it is not
// input for the dialog and takes the application's usual way.
bool DeliverToDialog(OrvoAppBase& app, WidgetManager& manager, DemoDialog& dialog, const Platform::Message& m)
{
    // Messages that name no window are taken as the dialog's too; those for another window are
    // left to the application.
    if (m.window != app.hwnd && m.window != 0)
        return false;
    Platform::WindowSystem* ws = app.windowSystem;
    const MessageKind kind = m.kind;
    switch (kind) {
    case MessageKind::KeyDown:
    case MessageKind::KeyUp:
    case MessageKind::SysKeyDown:
    case MessageKind::SysKeyUp: {
        const int key = int(m.wparam & 0xFF);
        const bool down = kind == MessageKind::KeyDown || kind == MessageKind::SysKeyDown;
        // The application keeps following Ctrl and Alt, so neither stays
        // held after the dialog.
        if (key == Platform::Vk::Control)
            app.ctrlDown = down;
        else if (key == Platform::Vk::Menu)
            app.altDown = down;
        // Alt+F4 ends only the dialog. Other system keys are consumed without reaching either
        // widget tree.
        if (kind == MessageKind::SysKeyDown && key == Platform::Vk::F4)
            dialog.Close();
        else if (kind == MessageKind::KeyDown)
            manager.KeyDown(key);
        else if (kind == MessageKind::KeyUp)
            manager.KeyUp(key);
        return true;
    }
    case MessageKind::Char:
        manager.KeyChar(char(m.wparam & 0xFF));
        return true;
    case MessageKind::SysChar:
        return true;
    case MessageKind::MouseWheel:
        // A wheel notch is 120, so a signed high word of -240 becomes -2, and less than a full
        // notch becomes 0.
        manager.MouseWheel(int(int8_t(Platform::HighWordSigned(int64_t(m.wparam)) / 120)));
        return true;
    case MessageKind::Close:
        // The dialog closes and the close goes on to the application.
        dialog.Close();
        return false;
    default:
        break;
    }
    // This range test relies on the mouse kinds standing together in the enum. Whatever lies
    // outside it goes back to the caller for WindowProc.
    if (kind < MessageKind::MouseMove || kind > MessageKind::MButtonDblClk)
        return false;

    // The coordinates are signed because a captured mouse can be left of or above the window.
    int x = Platform::LowWordSigned(m.lparam);
    int y = Platform::HighWordSigned(m.lparam);
    app.widgetManager->RemapMouse(x, y);
    manager.MouseMove(x, y);
    // Read before MouseUp, so it still includes the button being released; the masks below take
    // that one out. With left and right held the value is 3: releasing left leaves 2 and keeps the
    // capture, and releasing right then leaves 0 and ends it.
    const int held = manager.mDownButtons;
    switch (kind) {
    case MessageKind::LButtonDown:
    case MessageKind::LButtonDblClk:
        // The capture makes the release arrive even if the pointer has left the window by then.
        ws->SetCapture(true);
        manager.MouseDown(x, y, kind == MessageKind::LButtonDown ? CLICK_LEFT : CLICK_LEFT_DOUBLE);
        break;
    case MessageKind::RButtonDown:
    case MessageKind::RButtonDblClk:
        ws->SetCapture(true);
        manager.MouseDown(x, y, kind == MessageKind::RButtonDown ? CLICK_RIGHT : CLICK_RIGHT_DOUBLE);
        break;
    case MessageKind::MButtonDown:
    case MessageKind::MButtonDblClk:
        ws->SetCapture(true);
        manager.MouseDown(x, y, CLICK_MIDDLE);
        break;
    case MessageKind::LButtonUp:
        if ((held & ~1) == 0)
            ws->SetCapture(false);
        manager.MouseUp(x, y, CLICK_LEFT);
        break;
    case MessageKind::RButtonUp:
        if ((held & ~2) == 0)
            ws->SetCapture(false);
        manager.MouseUp(x, y, CLICK_RIGHT);
        break;
    case MessageKind::MButtonUp:
        if ((held & ~4) == 0)
            ws->SetCapture(false);
        manager.MouseUp(x, y, CLICK_MIDDLE);
        break;
    default:
        break;
    }
    return true;
}

}  // namespace

void RunDemoDialog(OrvoAppBase& app, DemoDialog& dialog)
{
    // On an early return the dialog is never shown and its result stays unset, which looks like a
    // cancel to the caller.
    Platform::WindowSystem* ws = app.windowSystem;
    WidgetManager* screen = app.widgetManager;
    if (ws == nullptr || screen == nullptr || app.shutdown)
        return;

    // The dialog lives in a tree of its own over the same screen image, so
    // the application's focus, capture and modal layers stay as they are.
    WidgetManager manager(&app);
    // Sharing the mouse rectangles, the image and the last pointer position makes both trees agree
    // on coordinates.
    manager.SetScreenRects(screen->mMouseDestRect, screen->mMouseSourceRect);
    manager.mImage = screen->mImage;
    manager.mLastMouseX = screen->mLastMouseX;
    manager.mLastMouseY = screen->mLastMouseY;
    dialog.PlaceOnScreen(manager.mWidth, manager.mHeight);
    manager.AddWidget(&dialog);
    // The viewer needs a pointer to click with, whatever the playback shows.
    ws->SetCursor(Platform::CursorShape::Arrow);

    // At least 1 ms, so that the loop does not spin without a pause.
    const uint32_t wait = uint32_t(std::max(1, int(app.frameTime)));
    while (!dialog.IsEnded() && !app.shutdown && ws->MainWindow() != 0) {
        Platform::Message m;
        // The ended flag is tested before the next message is fetched, so input that follows the
        // closing one stays queued for the application.
        while (!dialog.IsEnded() && ws->PeekMessage(m)) {
            if (!DeliverToDialog(app, manager, dialog, m))
                app.WindowProc(m);
        }
        app.MoveSoftwareCursor();
        // The messages just handled may have ended the dialog, and then it needs no further
        // update, drawing or wait.
        if (dialog.IsEnded() || app.shutdown)
            break;
        manager.UpdateFrame();
        // The screen image keeps what lies under the dialog; only the
        // dialog is drawn while it changes.
        if (manager.DrawScreen())
            app.PresentScreen(nullptr);
        ws->Wait(wait);
    }

    // The dialog can end while a button is down, for example by Alt+F4 during a drag. The release
    // would then go to the application, so button state and capture are cleared here.
    if (manager.mDownButtons != 0) {
        manager.ReleaseMouseButtons();
        ws->SetCapture(false);
    }
    // The manager is a local and the dialog belongs to the caller, so the two are separated before
    // the manager goes.
    manager.RemoveWidget(&dialog);
    // The next frame repaints where the dialog was.
    screen->MarkAllDirty();
    app.EnforceCursor();
}

}  // namespace Orvo
