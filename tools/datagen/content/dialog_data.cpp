/*
 * Builds the node trees of the game's dialogs and hands them to a DtmWriter together with the
 * texts and pictures they name. AddDialogTrees is the way in: it paints and registers the pictures
 * through AddUiImage, adds the texts, then adds one tree per dialog. The builders start from a
 * panel and append controls at absolute screen positions, so moving a dialog means shifting its
 * panel and its children alike. Trees refer to texts and images by key, and some of these, such as
 * TXT_YES, TXT_OPTIONS and IMG_MENU_BUTTON, are registered by AddFrontEndScreens, so the same
 * writer needs both calls.
 */
#include "tools/datagen/content/dialog_data.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "tools/datagen/content/front_end_data.hpp"
#include "tools/datagen/formats/png_writer.hpp"

namespace DataGen {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// The channels are not clamped here: a value outside 0-255 would spill into its neighbours, 256
// for blue setting the lowest bit of green. Callers must keep their arithmetic within a byte.
uint32_t Rgb(int r, int g, int b) { return kOpaque | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// Item colours are decimal text with red in the lowest byte: 255 + 255 * 256 gives 65535, and
// green alone 255 * 256 = 65280. Rgb() packs red highest instead, so a number can't be carried
// over from one form to the other.
constexpr const char* kYellow = "65535";  // red 255, green 255
constexpr const char* kGreen = "65280";   // green 255

DtmNode Panel(int x, int y, int w, int h)
{
    return Node("sprPanel", 3, 0, With(Rect(x, y, w, h), {{"_keyImg", "IMG_DLG_PANEL"}}));
}

// The root properties go on the dialog node itself, while the rectangle goes to the panel alone.
// The panel is the first child, ahead of the controls that the builders append.
DtmNode Dialog(const std::string& name, DtmProperties root, int x, int y, int w, int h)
{
    DtmNode dialog = Node(name, 2, 0, std::move(root));
    dialog.children.push_back(Panel(x, y, w, h));
    return dialog;
}

DtmNode CheckBox(const std::string& name, int x, int y)
{
    // The same kind as a push button, told apart by subtype 1. The rectangle covers one cell
    // although the picture holds two side by side, which is why that image is registered with two
    // columns.
    return Node(name, 5, 1, With(Rect(x, y, kCheckBoxSize, kCheckBoxSize), {{"_keyImg", "IMG_DLG_CHECKBOX"}}));
}

// A volume slider: its groove and fill are exactly the bar's size, so a
// click counts wherever the track is drawn, and the knob stays on the track.
DtmNode Bar(const std::string& name, int x, int y)
{
    return Node(name, 3, 1,
                With(Rect(x, y, kSliderWidth, kSliderHeight), {{"_keyImg", "IMG_SLIDER_FILL"},
                                                               {"_keyImgBackBar", "IMG_SLIDER_GROOVE"},
                                                               {"_keyImgCenterBar", "IMG_SLIDER_KNOB"},
                                                               {"_strTypeBar", "HOR_LEFT"},
                                                               {"_floatDelta", "0.05"}}));
}


// The panel spans x 150 to 650 and y 100 to 500. The Up button starts level with the list at 170
// and the Down button, 44 high, ends with it at 326 + 44 = 370. The three lower buttons leave 20
// pixels between them and at both panel edges.
DtmNode PlayerDialog()
{
    DtmNode dialog = Dialog("dlgPlayer", {}, 150, 100, 500, 400);
    dialog.children.push_back(Text("txtTitle", 150, 115, 500, 40, "TXT_CHOOSE_PLAYER", "FONT_STAGE", kCream));
    dialog.children.push_back(Node("listPlayers", 6, 1,
                                   With(Rect(220, 170, 300, 200), {{"_colorItem", kWhite},
                                                                   {"_colorItemSel", kYellow},
                                                                   {"_colorItemPres", kGreen},
                                                                   {"_strFontName", "FONT_GENERAL"}})));
    dialog.children.push_back(Button("btnUp", 540, 170, 90, "TXT_UP"));
    dialog.children.push_back(Button("btnDown", 540, 326, 90, "TXT_DOWN"));
    dialog.children.push_back(Button("btnCreate", 170, 420, 140, "TXT_CREATE"));
    dialog.children.push_back(Button("btnDelete", 330, 420, 140, "TXT_DELETE"));
    dialog.children.push_back(Button("btnOk", 490, 420, 140, "TXT_OK"));
    return dialog;
}

DtmNode NameDialog()
{
    DtmNode dialog = Dialog("dlgName", {}, 200, 180, 400, 240);
    dialog.children.push_back(Text("txtTitle", 200, 195, 400, 40, "TXT_ENTER_NAME", "FONT_GENERAL", kCream));
    // The entry field shares kind 6 with the player list; subtype 2 instead of 1 makes the
    // difference. Numbers such as the 19 here are passed as text, like the other properties.
    dialog.children.push_back(Node("editName", 6, 2,
                                   With(Rect(250, 250, 300, 36), {{"_colorItem", kWhite},
                                                                  {"_strFontName", "FONT_GENERAL"},
                                                                  {"_intNumChar", "19"}})));
    dialog.children.push_back(Button("btnOk", 300, 340, 200, "TXT_OK"));
    return dialog;
}

// Rows are 50 pixels apart, with labels at x 180 and controls at 360. A label is as high as its
// control, 24 beside a slider and 32 beside a check box, so a change of kSliderHeight or
// kCheckBoxSize needs the label heights changed too.
DtmNode OptionsDialog()
{
    DtmNode dialog = Dialog("dlgOptions", {}, 150, 80, 500, 440);
    dialog.children.push_back(Text("txtTitle", 150, 95, 500, 40, "TXT_OPTIONS", "FONT_STAGE", kCream));
    dialog.children.push_back(Text("txtSound", 180, 150, 150, 24, "TXT_SOUND", "FONT_GENERAL", kWhite));
    dialog.children.push_back(Bar("barSound", 360, 150));
    dialog.children.push_back(Text("txtMusic", 180, 200, 150, 24, "TXT_MUSIC", "FONT_GENERAL", kWhite));
    dialog.children.push_back(Bar("barMusic", 360, 200));
    dialog.children.push_back(Text("txtWindow", 180, 250, 150, 32, "TXT_WINDOWED", "FONT_GENERAL", kWhite));
    dialog.children.push_back(CheckBox("btnChkScreen", 360, 250));
    dialog.children.push_back(Text("txtCursor", 180, 300, 150, 32, "TXT_SYSTEM_CURSOR", "FONT_GENERAL", kWhite));
    dialog.children.push_back(CheckBox("btnChkCursor", 360, 300));
    dialog.children.push_back(Button("btnControls", 170, 360, 220, "TXT_CONTROLS"));
    dialog.children.push_back(Button("btnCredits", 410, 360, 220, "TXT_CREDITS"));
    dialog.children.push_back(Button("btnOk", 300, 440, 200, "TXT_OK"));
    return dialog;
}

DtmNode CreditsDialog()
{
    // As big as its two lines of text need.
    DtmNode dialog = Dialog("dlgCredits", {}, 200, 170, 400, 260);
    dialog.children.push_back(Text("txtTitle", 200, 185, 400, 40, "TXT_CREDITS", "FONT_STAGE", kCream));
    dialog.children.push_back(Text("txtCredits", 220, 240, 360, 60, "TXT_CREDITS_BODY", "FONT_GENERAL", kWhite));
    dialog.children.push_back(Button("btnOk", 300, 360, 200, "TXT_OK"));
    return dialog;
}

// Three columns: the label at 110, the keyboard button at 260 and the pad button at 505. The two
// headings use the same x and width as the button columns under them.
DtmNode ControlsDialog()
{
    // Each binding's key and, beside it, its game controller button.
    DtmNode dialog = Dialog("dlgControls", {}, 100, 40, 600, 520);
    dialog.children.push_back(Text("txtTitle", 100, 48, 600, 40, "TXT_CONTROLS", "FONT_STAGE", kCream));
    dialog.children.push_back(Text("txtKeysHead", 260, 94, 230, 24, "TXT_KEYBOARD", "FONT_GENERAL", kCream));
    dialog.children.push_back(Text("txtPadHead", 505, 94, 185, 24, "TXT_GAME_PAD", "FONT_GENERAL", kCream));
    const std::pair<const char*, const char*> bindings[] = {
        {"btnLeft", "TXT_KEY_LEFT"}, {"btnRight", "TXT_KEY_RIGHT"}, {"btnUp", "TXT_KEY_UP"},
        {"btnDown", "TXT_KEY_DOWN"}, {"btnJump", "TXT_KEY_JUMP"},   {"btnSlink", "TXT_KEY_SLINK"},
        {"btnWalk", "TXT_KEY_WALK"},
    };
    // Seven rows of 50 start at 124, so the last begins at 424 and ends at 468, above the OK
    // button at 488. An eighth would run from 474 to 518 and overlap it.
    int y = 124;
    for (const auto& [button, label] : bindings) {
        // Adding 3 skips the "btn" prefix, so "btnLeft" also yields "txtLeft" and "btnPadLeft"; a
        // binding name without a three-letter prefix would be cut wrongly. The label is 24 high
        // and sits 10 lower than the 44-high buttons, which centres it on them.
        dialog.children.push_back(Text(std::string("txt") + (button + 3), 110, y + 10, 140, 24, label,
                                       "FONT_GENERAL", kWhite));
        // Both buttons of a row start out with the action's own text key, the same one as the
        // label.
        dialog.children.push_back(Button(button, 260, y, 230, label));
        dialog.children.push_back(Button(std::string("btnPad") + (button + 3), 505, y, 185, label));
        y += 50;
    }
    dialog.children.push_back(Button("btnOk", 300, 488, 200, "TXT_OK"));
    return dialog;
}

DtmNode KeyChangeDialog()
{
    DtmNode dialog = Dialog("dlgKeyChange", {}, 200, 180, 400, 240);
    dialog.children.push_back(Text("txtPrompt", 200, 195, 400, 40, "TXT_PRESS_KEY", "FONT_GENERAL", kCream));
    // This text key breaks the TXT_ pattern but must match the "txtCurrKey" entry in the table of
    // AddDialogTrees.
    dialog.children.push_back(Text("txtKey", 200, 250, 400, 40, "txtCurrKey", "FONT_GENERAL", kWhite));
    dialog.children.push_back(Button("btnYes", 230, 340, 160, "TXT_OK"));
    dialog.children.push_back(Button("btnNo", 410, 340, 160, "TXT_CANCEL"));
    return dialog;
}

DtmNode ScoreDialog()
{
    // The one dialog here with properties on its root. The tree holds a single row of three cells,
    // 30 high at y 100; ten such rows with gaps of 4 would end at 100 + 9 * 34 + 30 = 436, clear
    // of the buttons at 488.
    DtmNode dialog = Dialog("dlgScore", {{"_iNumScores", "10"}, {"_iGapY", "4"}}, 150, 40, 500, 520);
    dialog.children.push_back(Text("txtTitle", 150, 50, 500, 40, "TXT_SCORES", "FONT_STAGE", kCream));
    dialog.children.push_back(Text("txtNum", 180, 100, 50, 30, "TXT_EMPTY", "FONT_GENERAL", kCream));
    dialog.children.push_back(Text("txtName", 240, 100, 220, 30, "TXT_NOBODY", "FONT_GENERAL", kWhite));
    dialog.children.push_back(Text("txtScore", 470, 100, 150, 30, "TXT_EMPTY", "FONT_GENERAL", kWhite));
    dialog.children.push_back(Button("btnOk", 180, 488, 200, "TXT_OK"));
    dialog.children.push_back(Button("btnClear", 420, 488, 200, "TXT_CLEAR"));
    return dialog;
}

DtmNode GameMenuDialog()
{
    DtmNode dialog = Dialog("dlgGame", {}, 250, 130, 300, 340);
    dialog.children.push_back(Text("txtTitle", 250, 140, 300, 40, "TXT_PAUSE", "FONT_STAGE", kCream));
    const std::pair<const char*, const char*> buttons[] = {
        {"btnContinue", "TXT_CONTINUE"},
        {"btnRestart", "TXT_RESTART"},
        {"btnOptions", "TXT_OPTIONS"},
        {"btnMenu", "TXT_TO_MENU"},
    };
    // The four buttons fall at 200, 262, 324 and 386, the last ending at 430 inside a panel that
    // ends at 470. A fifth would end at 492, so adding one needs a taller panel or a smaller step.
    int y = 200;
    for (const auto& [name, text] : buttons) {
        dialog.children.push_back(Button(name, 300, y, 200, text));
        y += 62;
    }
    return dialog;
}

}  // namespace

// The text key is stored, not checked or registered, so the caller must add its text to the writer
// as well. Both button layouts are centred on x 400, the middle of the panel.
DtmNode Message(const std::string& name, const std::string& textKey, bool question)
{
    DtmNode dialog = Dialog(name, {}, 200, 200, 400, 200);
    dialog.children.push_back(Text("txtDlg", 220, 220, 360, 80, textKey, "FONT_GENERAL", kWhite));
    if (question) {
        dialog.children.push_back(Button("btnYes", 230, 320, 160, "TXT_YES"));
        dialog.children.push_back(Button("btnNo", 410, 320, 160, "TXT_NO"));
    } else {
        dialog.children.push_back(Button("btnOk", 320, 320, 160, "TXT_OK"));
    }
    return dialog;
}

std::vector<uint32_t> DrawDialogPanel(int w, int h)
{
    // The product is taken as int before it is widened, so w and h must not be negative and their
    // product must fit in an int. The same holds for the other drawing functions here.
    std::vector<uint32_t> pixels(size_t(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool rim = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
            // The shade falls from 60 at the top towards 20. In the 80-high panel the plate's
            // first row, y 2, has shade 59 and colour (20, 59, 129), and its last, y 77, has shade
            // 22 and colour (20, 41, 92). A height of 0 never reaches the division.
            const int shade = 60 - 40 * y / h;
            pixels[size_t(y * w + x)] = rim ? Rgb(230, 230, 250) : Rgb(20, 30 + shade / 2, 70 + shade);
        }
    }
    return pixels;
}

std::vector<uint32_t> DrawCheckBoxCells(int size)
{
    const int w = size * 2;
    std::vector<uint32_t> pixels(size_t(w * size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < w; ++x) {
            // The column within its own cell, so that both cells get the same rim.
            const int cx = x % size;
            const bool rim = cx < 3 || y < 3 || cx >= size - 3 || y >= size - 3;
            // The tick: two strokes from the lower middle up to the left and
            // to the right.
            const int mid = size / 2, foot = size * 3 / 4;
            // Only the second cell is ticked. At size 32 both strokes meet at column 16, row 24:
            // the left one climbs one row per column, passing row 18 at column 10, and the right
            // one climbs two, passing row 16 at column 20. Two rows of tolerance give the
            // thickness, and the y limits cut off the upper ends.
            const bool tick = x >= size && ((cx <= mid && std::abs((foot - y) - (mid - cx)) <= 2 && y > size / 3) ||
                                            (cx > mid && std::abs((foot - y) - 2 * (cx - mid)) <= 2 && y > 4));
            uint32_t c = Rgb(250, 250, 250);
            // The rim is decided first, so a tick can't paint over it.
            if (!rim)
                c = tick ? Rgb(40, 160, 60) : Rgb(30, 40, 60);
            pixels[size_t(y * w + x)] = c;
        }
    }
    return pixels;
}

std::vector<uint32_t> DrawSliderTrack(int w, int h, bool lit)
{
    // Zero is fully transparent, so pixels skipped below stay clear and give the track its round
    // ends.
    std::vector<uint32_t> pixels(size_t(w * h), 0);
    const double radius = h / 2.0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Distance outside the straight middle part of a rounded bar.
            const double dx = std::max({radius - (x + 0.5), (x + 0.5) - (w - radius), 0.0});
            const double dy = (y + 0.5) - radius;
            const double d = std::sqrt(dx * dx + dy * dy);
            // In a 240 x 24 track the radius is 12. The corner pixel lies 11.5 out in both
            // directions, about 16.3 away, and stays clear; in the straight middle dx is 0 and the
            // distance is purely vertical.
            if (d > radius)
                continue;
            uint32_t c;
            if (d > radius - 2)
                c = Rgb(230, 230, 250);
            else if (lit)
                c = y < h / 2 ? Rgb(250, 190, 70) : Rgb(225, 140, 30);
            else
                c = Rgb(20, 26, 44);
            pixels[size_t(y * w + x)] = c;
        }
    }
    return pixels;
}

std::vector<uint32_t> DrawSliderKnob(int w, int h)
{
    std::vector<uint32_t> pixels(size_t(w * h), 0);
    const double rx = w / 2.0, ry = h / 2.0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5 - rx) / rx, dy = (y + 0.5 - ry) / ry;
            // A squared distance scaled to the oval, 1 at its edge, so no root is needed. The 0.7
            // limit below lies at about 0.84 of the radius, which makes the rim of a 16 x 32 knob
            // about 1.3 pixels wide at the sides and 2.6 at the top.
            const double d = dx * dx + dy * dy;
            if (d > 1.0)
                continue;
            pixels[size_t(y * w + x)] = d > 0.7 ? Rgb(120, 60, 10) : y < h / 2 ? Rgb(255, 245, 220) : Rgb(235, 215, 170);
        }
    }
    return pixels;
}

void AddDialogTrees(GeneratorContext& ctx, DtmWriter& writer)
{
    // One 100 x 80 picture serves the panels of all dialogs, although their rectangles are much
    // larger.
    AddUiImage(ctx, writer, {"IMG_DLG_PANEL", "dlg_panel", 1, 100, 80, DrawDialogPanel(100, 80)});
    AddUiImage(ctx, writer,
               {"IMG_DLG_CHECKBOX", "dlg_checkbox", 2, 2 * kCheckBoxSize, kCheckBoxSize, DrawCheckBoxCells(kCheckBoxSize)});
    AddUiImage(ctx, writer, {"IMG_SLIDER_GROOVE", "slider_groove", 1, kSliderWidth, kSliderHeight,
                             DrawSliderTrack(kSliderWidth, kSliderHeight, false)});
    // Groove and fill come from the same function at the same size, so their outlines match pixel
    // for pixel.
    AddUiImage(ctx, writer, {"IMG_SLIDER_FILL", "slider_fill", 1, kSliderWidth, kSliderHeight,
                             DrawSliderTrack(kSliderWidth, kSliderHeight, true)});
    AddUiImage(ctx, writer, {"IMG_SLIDER_KNOB", "slider_knob", 1, kSliderKnobWidth, kSliderKnobHeight,
                             DrawSliderKnob(kSliderKnobWidth, kSliderKnobHeight)});
    const std::pair<const char*, const char*> texts[] = {
        {"TXT_OK", "OK"},
        {"TXT_CANCEL", "Cancel"},
        {"TXT_UP", "Up"},
        {"TXT_DOWN", "Down"},
        {"TXT_CREATE", "New"},
        {"TXT_DELETE", "Delete"},
        {"TXT_CHOOSE_PLAYER", "Who is playing?"},
        {"TXT_ENTER_NAME", "Type your name:"},
        {"TXT_NAME_TAKEN", "A player of this name exists already."},
        {"TXT_DELETE_PLAYER", "Delete this player for good?"},
        {"TXT_SOUND", "Sound"},
        {"TXT_MUSIC", "Music"},
        {"TXT_WINDOWED", "In a window"},
        {"TXT_SYSTEM_CURSOR", "Plain cursor"},
        {"TXT_CONTROLS", "Controls"},
        {"TXT_CREDITS", "Credits"},
        {"TXT_CREDITS_BODY", "Made with care by the Orvo team. Thank you for playing!"},
        {"TXT_KEY_LEFT", "Left"},
        {"TXT_KEY_RIGHT", "Right"},
        {"TXT_KEY_UP", "Up"},
        {"TXT_KEY_DOWN", "Down"},
        {"TXT_KEY_JUMP", "Jump"},
        {"TXT_KEY_SLINK", "Slink"},
        {"TXT_KEY_WALK", "Walk"},
        {"TXT_PRESS_KEY", "Press the new key"},
        {"TXT_PRESS_PAD_BUTTON", "Press the new button on the pad"},
        {"txtCurrPadButton", "Button:"},
        {"TXT_KEYBOARD", "Keyboard"},
        {"TXT_GAME_PAD", "Game pad"},
        {"txtCurrKey", "Key:"},
        {"TXT_LEAVE_GAME", "Leave the game?"},
        {"TXT_EMPTY", ""},
        {"TXT_NOBODY", "..."},
        {"TXT_CLEAR", "Clear"},
        {"TXT_CLEAR_SCORES", "Clear all highscores?"},
        {"TXT_PAUSE", "Pause"},
        {"TXT_CONTINUE", "Continue"},
        {"TXT_RESTART", "Restart"},
        {"TXT_TO_MENU", "Main menu"},
        {"txtBuyLevelMsg0", "Open this bonus level for"},
        {"txtBuyLevelMsg1", "stars?"},
    };
    for (const auto& [key, text] : texts)
        writer.AddText(key, text);

    writer.AddTree(PlayerDialog());
    writer.AddTree(NameDialog());
    writer.AddTree(Message("dlgDublicate", "TXT_NAME_TAKEN", false));
    writer.AddTree(Message("dlgDelete", "TXT_DELETE_PLAYER", true));
    writer.AddTree(OptionsDialog());
    writer.AddTree(CreditsDialog());
    writer.AddTree(ControlsDialog());
    writer.AddTree(KeyChangeDialog());
    writer.AddTree(Message("dlgExit", "TXT_LEAVE_GAME", true));
    writer.AddTree(ScoreDialog());
    writer.AddTree(Message("dlgClearScore", "TXT_CLEAR_SCORES", true));
    writer.AddTree(GameMenuDialog());
    // This question starts with an empty text. The two txtBuyLevelMsg texts are registered above,
    // but no tree built here refers to them.
    writer.AddTree(Message("dlgBuyLevel", "TXT_EMPTY", true));
}

}  // namespace DataGen
