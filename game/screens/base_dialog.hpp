// The dialog base Orvo::CBaseDialog: a modal widget built from a named tree
// of the UI database, registered with the application under its id, with a
// dimmed backdrop and a fade of its objects in and out. A button press starts
// the fade-out; the dialog acts on the pressed button's name once it ends.
#pragma once

#include <cstdint>
#include <string>

#include "framework/widgets/dialog.hpp"
#include "game/screens/key_presses.hpp"
#include "game/ui/key_focus.hpp"
#include "game/ui/object.hpp"

namespace Orvo {

// The fade of a dialog's objects and backdrop.
struct DialogFade {
    ObjectList* objects = nullptr;  // not owned
    sListener* listener = nullptr;  // not owned
    int8_t direction = 0;           // -1 fading in, 1 fading out, 0 still
    int active = 0;
    int objectAlpha = 0;    // 0-255
    int backdropAlpha = 0;  // 0-100
};

// One step: the backdrop by 5 toward 100 (in) or 0 (out), the objects by 5;
// at the end of a fade-out the listener hears OnCloseRequest (pressed).
void DialogFadeUpdate(DialogFade& fade, const std::string& pressed);

class CBaseDialog : public Dialog, public sListener {
public:
    CBaseDialog(const std::string& uiName, int id, Widget* focusOnClose);
    ~CBaseDialog() override;

    // Registers with the application, covers the window and fades in. The
    // application owns the dialog from then on.
    virtual void Show();
    // Asks the application to remove and delete the dialog after this
    // update and gives the focus back.
    virtual void Close();

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Update() override;
    void Draw(Graphics* g) override;
    using Widget::Resize;
    void Resize(int x, int y, int width, int height) override;
    void KeyChar(char c) override;
    void KeyDown(int key) override;
    void KeyUp(int key) override;
    // A press begun here that the dialog lost the keys in the middle of (to
    // a box over it) no longer goes on when they come back.
    void LostFocus() override;
    void MouseMove(int x, int y) override;
    void MouseDrag(int x, int y) override;
    using Widget::MouseDown;
    using Widget::MouseUp;
    void MouseDown(int x, int y, int clickCount) override;
    void MouseDown(int x, int y, int button, int clickCount) override { Widget::MouseDown(x, y, button, clickCount); }
    void MouseUp(int x, int y, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override { Widget::MouseUp(x, y, button, clickCount); }
    void MouseWheel(int delta) override;

    // The widget is about to be deleted: the dialog forgets every pointer it
    // holds to it.
    virtual void ForgetWidget(const Widget* gone);

    // The first press starts the fade-out; later ones are ignored.
    void OnButton(std::string name) override;
    void OnCloseRequest(std::string name) override;

    // The object of the tree with that name when it is of that class, else
    // null.
    template <typename T>
    T* FindObjectAs(const std::string& name) const
    {
        return dynamic_cast<T*>(FindObjectByName(name, objects));
    }
    // Where the key focus first shows (null: the first control of the
    // tree; shown unasked, the button Escape presses), and the button that
    // Escape presses: "btnNo", else "btnOk" or "button_ok", where the tree
    // has one (null: none).
    virtual const char* FirstFocus() const { return nullptr; }
    virtual const char* BackButton() const;
    // Where the focus shows unasked: the first focus, else the back button.
    const char* DefaultFocus() const { return FirstFocus() != nullptr ? FirstFocus() : BackButton(); }

    // A button was pressed and the fade-out runs: further buttons are
    // ignored.
    bool Closing() const { return !pressedButton.empty(); }
    // Another dialog was shown after this one and is still up: this one
    // draws only its dimming.
    bool CoveredByLaterDialog() const;

    // The dialog's objects, from its UI tree.
    const ObjectList& Objects() const { return objects; }
    // The button that closes the dialog; empty while it is open.
    const std::string& PressedButton() const { return pressedButton; }
    // The button the key focus is on (null: none).
    sObject* FocusedObject() const { return keyFocus.Current(objects); }
    // The fade in or out; a test sets one up.
    const DialogFade& Fade() const { return fade; }
    void SetFading(int8_t direction, int objectAlpha) { fade.direction = direction, fade.objectAlpha = objectAlpha; }
    int Id() const { return id; }
    // The widget that gets the focus back when the dialog closes.
    Widget* FocusOnClose() const { return focusOnClose; }

protected:
    ObjectList objects;
    // The keys pressed while the dialog had them; set at each KeyUp: whether
    // the released key's press began here.
    KeyPresses keyPresses;
    bool releaseOfPressHere = false;
    // The arrow keys move it, Enter and Space press its button (a release
    // that it takes reads as no release of a press here to the dialog); off
    // where the dialog takes those keys itself.
    KeyFocus keyFocus;
    bool keyFocusOn = true;
    std::string pressedButton;
    DialogFade fade;
    int id;
    Widget* focusOnClose;  // not owned

private:
    void DrawFaded(Graphics* g);

    bool focusOffered = false;  // the first update looked whether the keys steer
};

// Tells every dialog that exists that the widget is about to be deleted;
// screens and dialogs call it from their destructors.
void ForgetWidgetInDialogs(const Widget* gone);

}  // namespace Orvo
