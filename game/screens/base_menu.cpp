#include "game/screens/base_menu.hpp"

#include "framework/widgets/widget_manager.hpp"
#include "game/screens/base_dialog.hpp"
#include "game/screens/fade.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/ui/obj_button.hpp"

namespace Orvo {

CBaseMenu::CBaseMenu(const std::string& uiName)
{
    LoadObjectTree(uiName, objects);
}

CBaseMenu::~CBaseMenu()
{
    // A dialog over the screen (the game menu over the play screen) may
    // outlive it.
    ForgetWidgetInDialogs(this);
    DestroyObjectList(objects);
}

void CBaseMenu::AddedToManager(WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    AttachObjects();
}

void CBaseMenu::RemovedFromManager(WidgetManager* manager) { Widget::RemovedFromManager(manager); }

void CBaseMenu::Update()
{
    Widget::Update();
    const int count = mUpdateCnt;
    for (auto& object : objects) {
        object->Update(count);
        if (mHasFocus && mWidgetManager != nullptr)
            object->MouseMove(mWidgetManager->mLastMouseX, mWidgetManager->mLastMouseY);
    }
    if (GetFadeState() != FADE_IDLE || count % 2 == 0)
        MarkDirty();
}

void CBaseMenu::Draw(Graphics* g)
{
    DrawObjectList(objects, g);
    keyFocus.Draw(objects, g);
}

void CBaseMenu::KeyChar(char c)
{
    RouteKeyChar(objects, c);
    MarkDirty();
}

void CBaseMenu::KeyDown(int key)
{
    keyPresses.Down(key, mWidgetManager != nullptr && mWidgetManager->mKeyRepeat);
    RouteKeyDown(objects, key);
    if (keyFocusOn)
        MoveKeyFocus(key);
    MarkDirty();
}

void CBaseMenu::MoveKeyFocus(int key)
{
    int dx = 0, dy = 0;
    if (ArrowDirection(key, dx, dy))
        keyFocus.Move(objects, dx, dy, FirstFocus());
}

void CBaseMenu::KeyUp(int key)
{
    releaseOfPressHere = keyPresses.Up(key);
    RouteKeyUp(objects, key);
    if (releaseOfPressHere && keyFocusOn && IsFocusPressKey(key) && keyFocus.Press(objects)) {
        releaseOfPressHere = false;
    } else if (releaseOfPressHere && IsBackKey(key) && BackButton() != nullptr) {
        if (auto* button = dynamic_cast<sObjButton*>(FindObject(BackButton())); TakesKeyFocus(button)) {
            releaseOfPressHere = false;
            button->NotifyListener();
        }
    }
    MarkDirty();
}

void CBaseMenu::LostFocus()
{
    Widget::LostFocus();
    keyPresses.Clear();
}

void CBaseMenu::RouteScreenMouseMove(int x, int y)
{
    keyFocus.PointerAt(x, y);
    RouteMouseMove(objects, x, y);
    MarkDirty();
}

void CBaseMenu::MouseMove(int x, int y) { RouteScreenMouseMove(x, y); }
void CBaseMenu::MouseDrag(int x, int y) { RouteScreenMouseMove(x, y); }

// An empty tree has no root: its presses go to the screen's own handlers.
// The objects see the press's place first: a button that came under a
// resting pointer (a screen or box that opened there) has had no move to
// light it up, and is pressed all the same.
void CBaseMenu::MouseDown(int x, int y, int clickCount)
{
    // A click acts on its own: a key held since before it (Escape held
    // while Play is clicked) goes on with nothing when it is let go.
    keyPresses.Clear();
    MarkDirty();
    RouteMouseMove(objects, x, y);
    if (!RouteMouseDown(objects, x, y, clickCount))
        ScreenMouseDown(x, y, clickCount);
}

void CBaseMenu::MouseUp(int x, int y, int clickCount)
{
    MarkDirty();
    if (!RouteMouseUp(objects, x, y, clickCount))
        ScreenMouseUp(x, y, clickCount);
}

void CBaseMenu::MouseWheel(int delta)
{
    RouteMouseWheel(objects, 0, 0, delta);
    MarkDirty();
}

}  // namespace Orvo
