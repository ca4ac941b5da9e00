#include "game/screens/base_dialog.hpp"

#include <algorithm>

#include <vector>

#include "framework/app/orvo_app_base.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/ui/edit_box.hpp"
#include "game/ui/list_box.hpp"
#include "game/ui/obj_button.hpp"
#include "game/ui/text.hpp"

namespace Orvo {

void DialogFadeUpdate(DialogFade& fade, const std::string& pressed)
{
    if (fade.direction < 0)
        fade.backdropAlpha = std::min(fade.backdropAlpha + 5, 100);
    else if (fade.direction > 0)
        fade.backdropAlpha = std::max(fade.backdropAlpha - 5, 0);
    if (!fade.active)
        return;
    if (fade.direction < 0) {
        fade.objectAlpha += 5;
        if (fade.objectAlpha >= 255) {
            fade.objectAlpha = 255;
            fade.direction = 0;
        }
    } else if (fade.direction > 0) {
        fade.objectAlpha -= 5;
        if (fade.objectAlpha <= 0) {
            fade.objectAlpha = 0;
            fade.direction = 0;
            if (fade.listener != nullptr)
                fade.listener->OnCloseRequest(pressed);
        }
    }
}

namespace {

// Every dialog from its construction to its destruction.
std::vector<CBaseDialog*>& LiveDialogs()
{
    static std::vector<CBaseDialog*> dialogs;
    return dialogs;
}

}  // namespace

void ForgetWidgetInDialogs(const Widget* gone)
{
    for (CBaseDialog* dialog : LiveDialogs())
        dialog->ForgetWidget(gone);
}

CBaseDialog::CBaseDialog(const std::string& uiName, int id, Widget* focusOnClose)
    : Dialog(id, true, "", "", "", BUTTONS_OK_CANCEL), id(id), focusOnClose(focusOnClose)
{
    LoadObjectTree(uiName, objects);
    mClip = false;
    LiveDialogs().push_back(this);
}

CBaseDialog::~CBaseDialog()
{
    std::erase(LiveDialogs(), this);
    ForgetWidgetInDialogs(this);
    DestroyObjectList(objects);
}

void CBaseDialog::ForgetWidget(const Widget* gone)
{
    if (focusOnClose == gone)
        focusOnClose = nullptr;
}

void CBaseDialog::Show()
{
    gAppBase->AddDialog(id, this);
    Resize(0, 0, gAppBase->width, gAppBase->height);
    fade = DialogFade{&objects, this, -1, 1, 0, 0};
}

void CBaseDialog::Close()
{
    WidgetManager* manager = mWidgetManager;
    Widget* focus = focusOnClose;
    gAppBase->KillDialog(id);
    // The widget may have left the tree while the dialog was open.
    if (focus != nullptr && manager != nullptr && manager->HasWidget(focus))
        manager->SetFocus(focus);
}

// The framework dialog's own buttons never join the tree.
void CBaseDialog::AddedToManager(WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    AttachObjectList(objects, this);
}

void CBaseDialog::RemovedFromManager(WidgetManager* manager) { Widget::RemovedFromManager(manager); }

void CBaseDialog::Update()
{
    // Opened while the pad or the arrow keys were the last input: the focus
    // shows at once on the dialog's default (its first focus, else the
    // button Escape presses: No, OK), so that the first A or Enter answers.
    if (!focusOffered && mWidgetManager != nullptr) {
        focusOffered = true;
        if (keyFocusOn && mWidgetManager->mKeysSteer && !keyFocus.Shown())
            keyFocus.Move(objects, 0, 0, DefaultFocus());
    }
    UpdateObjectList(objects, mUpdateCnt);
    if (fade.direction != 0)
        DialogFadeUpdate(fade, pressedButton);
    Widget::Update();
    MarkDirty();
}

// A dialog shown over this one (opened later and still on the screen).
bool CBaseDialog::CoveredByLaterDialog() const
{
    const std::vector<CBaseDialog*>& dialogs = LiveDialogs();
    const auto self = std::find(dialogs.begin(), dialogs.end(), this);
    return self != dialogs.end() &&
           std::any_of(self + 1, dialogs.end(), [](const CBaseDialog* later) { return later->mWidgetManager != nullptr; });
}

void CBaseDialog::Draw(Graphics* g)
{
    g->SetColor(Color(0, 0, 0, fade.backdropAlpha));
    g->FillRect(0, 0, gAppBase->width, gAppBase->height);
    // Under another dialog only the dimming stays: the later dialog's
    // panel, of another size, would otherwise leave bands and cut letters
    // of this one showing round its edges.
    if (CoveredByLaterDialog())
        return;
    if (fade.direction != 0) {
        DrawFaded(g);
    } else {
        DrawObjectList(objects, g);
        keyFocus.Draw(objects, g);
    }
}

// The objects keep the alphas of the last faded frame afterwards.
void CBaseDialog::DrawFaded(Graphics* g)
{
    if (!fade.active)
        return;
    const int alpha = fade.objectAlpha;
    g->SetTintImages(true);
    g->SetColor(Color(255, 255, 255, alpha));
    for (auto& object : objects) {
        if (auto* text = dynamic_cast<sText*>(object.get())) {
            text->SetAlpha(alpha);
        } else if (auto* button = dynamic_cast<sObjButton*>(object.get())) {
            button->SetCaptionAlpha(alpha);
            g->SetColor(Color(255, 255, 255, alpha));
        } else if (auto* listBox = dynamic_cast<sListBox*>(object.get())) {
            listBox->SetAlpha(alpha);
        } else if (auto* editBox = dynamic_cast<sEditBox*>(object.get())) {
            // The caret is drawn in the text colour too.
            editBox->SetAlpha(alpha);
        }
        object->Draw(g);
    }
    g->SetTintImages(false);
}

void CBaseDialog::Resize(int x, int y, int width, int height)
{
    Dialog::Resize(x, y, width, height);
    if (mWidgetManager != nullptr)
        mWidgetManager->SetFocus(this);
}

void CBaseDialog::KeyChar(char c)
{
    RouteKeyChar(objects, c);
    MarkDirty();
}

void CBaseDialog::KeyDown(int key)
{
    int dx = 0, dy = 0;
    const bool arrow = ArrowDirection(key, dx, dy);
    // A pad button other than the d-pad, B and Back while no frame shows
    // (the pointer was the last input) only shows the frame on the dialog's
    // default: the player sees what the next A presses before anything is
    // pressed. The press is not noted, so its release presses nothing. B
    // and Back go back at once as before.
    if (keyFocusOn && !arrow && !IsBackKey(key) && mWidgetManager != nullptr && mWidgetManager->mKeyFromPad &&
        !keyFocus.Shown() && !Closing()) {
        keyFocus.Move(objects, 0, 0, DefaultFocus());
        if (keyFocus.Shown()) {
            MarkDirty();
            return;
        }
    }
    keyPresses.Down(key, mWidgetManager != nullptr && mWidgetManager->mKeyRepeat);
    RouteKeyDown(objects, key);
    if (keyFocusOn && arrow)
        keyFocus.Move(objects, dx, dy, FirstFocus());
    MarkDirty();
}

const char* CBaseDialog::BackButton() const
{
    for (const char* name : {"btnNo", "btnOk", "button_ok"})
        if (TakesKeyFocus(FindObjectByName(name, objects)))
            return name;
    return nullptr;
}

void CBaseDialog::KeyUp(int key)
{
    releaseOfPressHere = keyPresses.Up(key);
    RouteKeyUp(objects, key);
    if (releaseOfPressHere && keyFocusOn && IsFocusPressKey(key) && keyFocus.Press(objects)) {
        releaseOfPressHere = false;
    } else if (const char* back = IsBackKey(key) && releaseOfPressHere ? BackButton() : nullptr) {
        releaseOfPressHere = false;
        if (auto* button = dynamic_cast<sObjButton*>(FindObjectByName(back, objects)))
            button->NotifyListener();
    }
    MarkDirty();
}

void CBaseDialog::LostFocus()
{
    Dialog::LostFocus();
    keyPresses.Clear();
}

void CBaseDialog::MouseMove(int x, int y)
{
    keyFocus.PointerAt(x, y);
    for (auto& object : objects)
        object->MouseMove(x, y);
    MarkDirty();
}

void CBaseDialog::MouseDrag(int x, int y) { MouseMove(x, y); }

// The objects see the press's place first: a button under a pointer that
// rested while the dialog opened has had no move to light it up.
void CBaseDialog::MouseDown(int x, int y, int clickCount)
{
    // As on a screen: a key held since before a click goes on with nothing.
    keyPresses.Clear();
    for (auto& object : objects)
        object->MouseMove(x, y);
    RouteMouseDown(objects, x, y, clickCount);
    MarkDirty();
}

void CBaseDialog::MouseUp(int x, int y, int clickCount)
{
    RouteMouseUp(objects, x, y, clickCount);
    MarkDirty();
}

void CBaseDialog::MouseWheel(int delta)
{
    RouteMouseWheel(objects, 0, 0, delta);
    MarkDirty();
}

void CBaseDialog::OnButton(std::string name)
{
    if (!pressedButton.empty())
        return;
    pressedButton = name;
    fade = DialogFade{&objects, this, 1, 1, 255, 100};
}

void CBaseDialog::OnCloseRequest(std::string name)
{
    (void)name;
    Close();
}

}  // namespace Orvo
