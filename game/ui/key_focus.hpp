// The focus of the keys and the game controller on a screen or dialog built
// from a UI tree: the arrow keys (the pad's d-pad and stick press them) move
// it between the buttons, check boxes, volume bars and lists, Enter or Space
// press the button under it, and it is drawn as a frame round that control. It
// stays hidden until an arrow key is pressed and hides again when the
// pointer moves, so the mouse works as before.
#pragma once

#include <vector>

#include "game/ui/object.hpp"

class KeyFocus {
public:
    // Whether the frame is shown (an arrow key pressed since the pointer
    // last moved).
    bool Shown() const { return mShown; }
    // The control under the focus while it is shown, else null.
    sObject* Current(const ObjectList& list) const;

    // Shows the focus on the named control (or, where the tree has no such
    // control, on the first that can take it) if it is hidden, else moves it
    // to the nearest control that way (dx, dy: -1, 0 or 1). A focused volume
    // bar takes left and right itself, a tenth of its range a press; a
    // focused list takes up and down, which light its lines one by one (as
    // the pointer over them does) until its first or last.
    void Move(ObjectList& list, int dx, int dy, const char* first);
    // Presses the focused button, toggles the focused check box, picks the
    // lit line of the focused list as a click does; false (and nothing done)
    // while the focus is hidden or on nothing to press (an object taken by
    // AlsoTakes: its screen presses it).
    bool Press(ObjectList& list);
    // Objects of the list that take the focus besides the controls (a
    // screen's pictures that act as buttons); visible ones only.
    void AlsoTakes(std::vector<const sObject*> objects) { mAlso = std::move(objects); }
    // A move of the pointer to that place hides the focus; the first place
    // is only noted (a screen hears the pointer's place each update).
    void PointerAt(int x, int y);
    void Hide() { mShown = false; }
    void Draw(const ObjectList& list, Orvo::Graphics* g) const;

private:
    bool Takes(const sObject* object) const;
    // Puts the focus on the object; a list lights its selected line.
    void FocusOn(sObject* object);

    const sObject* mFocus = nullptr;  // of the list; checked against it before use
    std::vector<const sObject*> mAlso;
    bool mShown = false;
    bool mPointerSeen = false;
    int mPointerX = 0, mPointerY = 0;
};

// The way an arrow key points (dx, dy: -1, 0 or 1); false for any other key.
bool ArrowDirection(int key, int& dx, int& dy);
// Enter or Space: what presses the focused button.
bool IsFocusPressKey(int key);
// Escape or the keyboard's Back key: what goes back.
bool IsBackKey(int key);

// The control of a list that may take the focus: a visible, enabled button
// or check box, a visible bar that follows the pointer, or a visible list
// with lines.
bool TakesKeyFocus(const sObject* object);
