// The two small windows a viewer opens while a demo plays back: the list of
// the recording's jump points ("Marker List", a double click jumps to one)
// and the typed time to jump to ("Jump To Time", counted back from the end
// of the demo). Each is a captioned window drawn in the frame and laid out
// in dialog units of its font; RunDemoDialog shows one modally.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/demo_controls.hpp"
#include "framework/widgets/button_listener.hpp"
#include "framework/widgets/edit_line_widget.hpp"
#include "framework/widgets/list_box_widget.hpp"
#include "framework/widgets/widget.hpp"

namespace Orvo {

class ButtonWidget;
class Font;
class OrvoAppBase;

// A window with a caption bar and a close box over a grey client area.
// Sizes are given in dialog units: a quarter of the font's average
// character width across, an eighth of its height down.
class DemoDialog : public Widget, public ButtonListener {
public:
    enum { ID_OK = 1, ID_CANCEL = 2, ID_CLOSE_BOX = 3 };
    static constexpr int kFrame = 3;  // the border around caption and client

    // font: duplicated; null takes "Tahoma" at 8 points.
    DemoDialog(const std::string& caption, int clientWidthUnits, int clientHeightUnits, Font* font);
    ~DemoDialog() override;

    int UnitsToPixelsX(int units) const;
    int UnitsToPixelsY(int units) const;
    int CaptionHeight() const;
    // The client area in the dialog's coordinates.
    Rect GetClientRect() const;
    Font* GetFont() const { return mFont.get(); }
    ButtonWidget* GetCloseBox() const { return mCloseBox.get(); }

    // Puts the window 10 dialog units from the screen's top left corner,
    // moved back inside a screen of the given size where it would stick out.
    void PlaceOnScreen(int screenWidth, int screenHeight);

    bool IsEnded() const { return mEnded; }
    void EndDialog();
    // The close box and Alt+F4.
    virtual void Close();
    // The child that takes the keyboard focus when the window opens.
    virtual Widget* InitialFocus() { return nullptr; }

    void AddedToManager(WidgetManager* manager) override;
    void Draw(Graphics* g) override;
    void ButtonDepress(int id) override;

protected:
    // Places a child with its rectangle in dialog units of the client area.
    void PlaceInUnits(Widget* child, int x, int y, int width, int height);
    // Places a child with its rectangle in pixels of the client area.
    void PlaceInPixels(Widget* child, int x, int y, int width, int height);

    std::string mCaption;
    std::unique_ptr<Font> mFont;
    std::unique_ptr<ButtonWidget> mCloseBox;
    int mBaseUnitX = 0;  // the average character width
    int mBaseUnitY = 0;  // the font height
    int mClientWidth = 0;
    int mClientHeight = 0;
    bool mEnded = false;
};

// "Marker List": the jump points that still lie ahead, each with the time
// from it to the end of the demo. A double click on a line picks its point
// and closes the window; a single click only selects.
class JumpPointListDialog : public DemoDialog, public ListBoxListener {
public:
    enum { ID_LIST = 100 };

    JumpPointListDialog(std::vector<DemoJumpListEntry> entries, int32_t updateCount, Font* font = nullptr);
    ~JumpPointListDialog() override;

    ListBoxWidget* GetList() const { return mList.get(); }
    // The update count a double click chose; none while nothing was chosen.
    std::optional<int32_t> GetJumpTarget() const { return mTarget; }

    Widget* InitialFocus() override;
    void ListBoxDoubleClicked(int id, int index) override;

private:
    std::vector<DemoJumpListEntry> mEntries;
    int32_t mUpdateCount;
    std::unique_ptr<ListBoxWidget> mList;
    std::optional<int32_t> mTarget;
};

// "Jump To Time": a text field that opens with the remembered time, all of
// it selected, and the buttons "Ok" (also Enter) and "Cancel" (also
// Escape).
class JumpToTimeDialog : public DemoDialog, public EditLineListener {
public:
    enum { ID_EDIT = 100 };

    JumpToTimeDialog(const std::string& remembered, Font* font = nullptr);
    ~JumpToTimeDialog() override;

    EditLineWidget* GetEdit() const { return mEdit.get(); }
    ButtonWidget* GetOkButton() const { return mOkButton.get(); }
    ButtonWidget* GetCancelButton() const { return mCancelButton.get(); }
    // Ok was chosen; the typed time is the field's text at that moment.
    bool IsConfirmed() const { return mConfirmed; }
    const std::string& GetTypedTime() const { return mTypedTime; }

    void Ok();
    Widget* InitialFocus() override;
    void Draw(Graphics* g) override;
    void ButtonDepress(int id) override;
    void EditLineReturn(int id) override;
    void EditLineEscape(int id) override;

private:
    std::unique_ptr<EditLineWidget> mEdit;
    std::unique_ptr<ButtonWidget> mOkButton;
    std::unique_ptr<ButtonWidget> mCancelButton;
    bool mConfirmed = false;
    std::string mTypedTime;
};

// Shows the dialog over the application's screen until it ends, the
// application shuts down or its window goes away. Meanwhile the window's
// input goes to the dialog alone and the application's widgets are neither
// updated nor given input, so a demo being played back stands still; the
// window's other messages take their usual way into the message queue. A
// close of the main window also closes the dialog. Nothing happens without
// a window system.
void RunDemoDialog(OrvoAppBase& app, DemoDialog& dialog);

}  // namespace Orvo
