// The screen base Orvo::CBaseMenu: a full-window widget built from a named
// tree of the UI database, which passes updates, drawing, keys and the
// pointer on to its objects and hears them as their sListener.
#pragma once

#include <string>

#include "framework/widgets/widget.hpp"
#include "game/screens/key_presses.hpp"
#include "game/ui/key_focus.hpp"
#include "game/ui/object.hpp"

namespace Orvo {

class CBaseMenu : public Widget, public sListener {
public:
    explicit CBaseMenu(const std::string& uiName);
    ~CBaseMenu() override;

    // A press or release that no object took; empty here.
    virtual void ScreenMouseDown(int x, int y, int clickCount) { (void)x, (void)y, (void)clickCount; }
    virtual void ScreenMouseUp(int x, int y, int clickCount) { (void)x, (void)y, (void)clickCount; }
    virtual void SetFocusLost(bool lost) { focusLost = lost; }

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Update() override;
    void Draw(Graphics* g) override;
    void KeyChar(char c) override;
    void KeyDown(int key) override;
    void KeyUp(int key) override;
    // A press begun here that the screen lost the keys in the middle of no
    // longer goes on when they come back.
    void LostFocus() override;
    void MouseMove(int x, int y) override;
    void MouseDrag(int x, int y) override;
    using Widget::MouseDown;
    using Widget::MouseUp;
    // Click codes: 1 left, 2 left double, 3 middle, -1 right, -2 right double.
    void MouseDown(int x, int y, int clickCount) override;
    void MouseUp(int x, int y, int clickCount) override;
    void MouseWheel(int delta) override;

    // Where the key focus first shows (null: the first control of the
    // tree), and the button that Escape presses (null: none).
    virtual const char* FirstFocus() const { return nullptr; }
    virtual const char* BackButton() const { return nullptr; }
    // An arrow key pressed on the screen: moves the key focus.
    virtual void MoveKeyFocus(int key);

    // The object of the tree with that name, or null.
    sObject* FindObject(const std::string& name) const { return FindObjectByName(name, objects); }

    // The screen's objects, from its UI tree; attaching them makes the
    // screen hear their buttons (done when the screen is shown).
    const ObjectList& Objects() const { return objects; }
    void AttachObjects() { AttachObjectList(objects, this); }
    // The window lost the input focus (a screen that plays pauses).
    bool FocusLost() const { return focusLost; }
    // The button the key focus is on (null: none), whether its frame shows,
    // and hiding the frame.
    sObject* FocusedObject() const { return keyFocus.Current(objects); }
    bool KeyFocusShown() const { return keyFocus.Shown(); }
    void HideKeyFocus() { keyFocus.Hide(); }

protected:
    ObjectList objects;
    bool focusLost = false;
    // The keys pressed on this screen; set at each KeyUp: whether the
    // released key's press began here (a screen that goes on at a release
    // goes on only then).
    KeyPresses keyPresses;
    bool releaseOfPressHere = false;
    // The arrow keys move it, Enter and Space press its button (a release
    // that it takes reads as no release of a press here to the screen);
    // off where the arrows play.
    KeyFocus keyFocus;
    bool keyFocusOn = true;

    // The pointer to every object, with their mouse-leave checks.
    void RouteScreenMouseMove(int x, int y);
};

}  // namespace Orvo
