/*
 * Checks UI objects end to end: built from a database, then drawn, updated and worked with the
 * mouse. The fixture writes images, texts and one screen into a temporary folder, opens them as a
 * database, builds the object list and attaches a listener, so a test describes its objects as
 * keys and values. Mouse input goes in through the Route functions and comes out as event strings
 * in the listener. Drawing is checked on a recording image or font where the arguments matter, and
 * on a memory image where the pixels do.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "framework/graphics/font.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/ui/edit_box.hpp"
#include "game/ui/fish_area.hpp"
#include "game/ui/list_box.hpp"
#include "game/ui/obj_button.hpp"
#include "game/ui/object_bar.hpp"
#include "game/ui/object_factory.hpp"
#include "game/ui/particle_interface.hpp"
#include "game/ui/sprite.hpp"
#include "game/ui/sprite_effects.hpp"
#include "game/ui/sprite_horde.hpp"
#include "game/ui/sprite_water.hpp"
#include "game/ui/text.hpp"
#include "game/world/res_ids.hpp"
#include "tests/game/ui/ui_test_support.hpp"
#include "tests/support/ui_test_access.hpp"

using DataGen::DtmNode;
using DataGen::DtmProperties;
using UiTest::PixelAt;

namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;
// The software stretch draws a full 255 channel as 254.
constexpr uint32_t kRedStretched = 0xFFFE0000u, kGreenStretched = 0xFF00FE00u, kBlueStretched = 0xFF0000FEu;

// Records the stretched draws that reach it.
class StretchRecorder : public Orvo::Image {
public:
    StretchRecorder() { width = height = 100; }
    // The fourth rectangle and the last flag are not kept, so a test on this recorder can't tell
    // whether they were right.
    void StretchBlt(Orvo::Image* source, const Orvo::Rect& dest, const Orvo::Rect& src, const Orvo::Rect&,
                    const Orvo::Color& color, int drawMode, bool) override
    {
        draws.push_back({source, dest, src, color, drawMode});
    }
    struct Draw {
        Orvo::Image* source;
        Orvo::Rect dest, src;
        Orvo::Color color;
        int drawMode;
    };
    std::vector<Draw> draws;
};

// Records what objects report.
class RecordingListener : public sListener {
public:
    void OnButton(std::string name) override { events.push_back("button " + name); }
    void OnCheckbox(std::string name, bool checked) override
    {
        events.push_back("checkbox " + name + (checked ? " on" : " off"));
    }
    void OnBarChanged(std::string name, float value) override
    {
        events.push_back("bar " + name);
        lastBarValue = value;
    }
    std::vector<std::string> events;
    float lastBarValue = -1;
};

// A font 7 pixels per character, ascent 12, that records its draws.
class RecordingFont : public Orvo::Font {
public:
    RecordingFont() { ascent = 12, height = 15; }
    int TextWidth(const std::string& text) override { return int(text.size()) * 7; }
    void DrawText(Orvo::Graphics*, int x, int y, const std::string& text, const Orvo::Color& color,
                  const Orvo::Rect&) override
    {
        draws.push_back({x, y, text, color});
    }
    // The copy starts with the draws recorded so far and then keeps its own list, so draws made
    // through a clone don't show up here.
    Font* Clone() override { return new RecordingFont(*this); }
    struct Draw {
        int x, y;
        std::string text;
        Orvo::Color color;
    };
    std::vector<Draw> draws;
};

// A screen "S" whose children are the given records, loaded from a database
// with a 3-cell strip (red, green, blue cells of 10 x 10), a 200 x 10 fill,
// an 8 x 12 knob and two texts; the list is attached to a listener.
class UiObjects : public ::testing::Test {
protected:
    // Must run before Get or any routing. Each step needs the one before: images and texts are
    // added before the database is written and opened, the tree is read from the open database,
    // and the listener is attached to the finished list. A failed ASSERT leaves this function
    // alone, so the test body still goes on.
    void Load(std::vector<DtmNode> children)
    {
        const uint32_t cellColors[] = {kRed, kGreen, kBlue};
        DataGen::DtmWriter writer;
        writer.AddImage(UiTest::ImageEntry(
            "strip", UiTest::WritePng(dir, "strip.png", 30, 10, [&](int x, int) { return cellColors[x / 10]; }), "0", 3));
        // Each column carries its own x as its blue value, up to 199, so a drawn pixel tells which
        // source column it came from.
        writer.AddImage(UiTest::ImageEntry(
            "fill", UiTest::WritePng(dir, "fill.png", 200, 10, [](int x, int) { return 0xFF000000u | uint32_t(x); }),
            "0", 1));
        writer.AddImage(UiTest::ImageEntry("knob", UiTest::WritePng(dir, "knob.png", 8, 12, [](int, int) { return kGreen; }),
                                           "0", 1));
        writer.AddText("hello", "Hello");
        writer.AddText("ok", "OK");
        writer.AddTree(DtmNode{"S", 1, 0, {}, std::move(children)});
        db = std::make_unique<UiTest::OpenDatabase>(dir, writer);
        ASSERT_TRUE(LoadObjectTree("S", list));
        AttachObjectList(list, &listener);
    }
    void TearDown() override
    {
        // The objects point at images that came from the database, so they go before it is closed.
        DestroyObjectList(list);
        db.reset();
    }
    // A missing name and an object of another class both give null. The check records the failure
    // but doesn't end the test, so the null still reaches the caller.
    template <typename T>
    T* Get(const std::string& name)
    {
        auto* object = dynamic_cast<T*>(FindObjectByName(name, list));
        EXPECT_NE(object, nullptr) << name;
        return object;
    }

    TestSupport::TempDir dir;
    std::unique_ptr<UiTest::OpenDatabase> db;
    ObjectList list;
    RecordingListener listener;
};

DtmNode Button(const std::string& name, int subtype, DtmProperties more = {})
{
    DtmProperties properties = {{"_intX", "10"}, {"_intY", "10"}, {"_intWidth", "20"}, {"_intHeight", "10"},
                                {"_keyImg", "strip"}};
    properties.insert(properties.end(), more.begin(), more.end());
    return DtmNode{name, 5, uint32_t(subtype), properties, {}};
}

DtmNode Bar(const std::string& name, const std::string& type, DtmProperties more = {})
{
    DtmProperties properties = {{"_intX", "0"}, {"_intY", "0"}, {"_intWidth", "200"}, {"_intHeight", "10"},
                                {"_keyImg", "fill"}, {"_strTypeBar", type}};
    // The extra keys come after the defaults and keys are applied in order, so a repeated one
    // wins: the bar "Empty" passes a height of 0 behind the 10.
    properties.insert(properties.end(), more.begin(), more.end());
    return DtmNode{name, 3, 1, properties, {}};
}

}  // namespace

// Compares the exact dynamic type, because a cast would also accept a class derived from the
// expected one. The sprite subtypes 16 and 99 fall back to the plain sprite, while the kinds 0, 7
// and -1 give no object.
TEST(UiFactory, KindAndSubtypeSelectTheClass)
{
    struct Case {
        int kind, subtype;
        const std::type_info* type;
    };
    const Case cases[] = {
        {1, 9, &typeid(sMenu)},        {2, 0, &typeid(sDialog)},       {3, 0, &typeid(sSprite)},
        {3, 1, &typeid(sObjectBar)},   {3, 2, &typeid(sSpriteLeaf)},   {3, 3, &typeid(sSpriteOblako)},
        {3, 4, &typeid(sSpriteWater)}, {3, 5, &typeid(cEmitterInterface)}, {3, 6, &typeid(cParticleInterface)},
        {3, 7, &typeid(sSpriteHorde)}, {3, 8, &typeid(sSpriteCaustic)}, {3, 9, &typeid(sSpriteWave)},
        {3, 10, &typeid(sSpriteSkew)}, {3, 11, &typeid(sSpriteEyes)},   {3, 12, &typeid(cFishArea)},
        {3, 13, &typeid(cMapArrow)},   {3, 14, &typeid(cButtonGlow)},   {3, 15, &typeid(cAnimSprite)},
        {3, 16, &typeid(sSprite)},     {3, 99, &typeid(sSprite)},
        {4, 3, &typeid(sText)},        {5, 0, &typeid(sObjButton)},    {5, 1, &typeid(sObjCheckbox)},
        {5, 2, &typeid(sObjButton)},   {6, 5, &typeid(sUnkn)},         {6, 1, &typeid(sListBox)},
        {6, 2, &typeid(sEditBox)},     {0, 0, nullptr},
        {7, 0, nullptr},               {-1, 0, nullptr},
    };
    for (const Case& c : cases) {
        std::unique_ptr<sObject> object = CreateObjectByKind(c.kind, c.subtype);
        if (c.type == nullptr) {
            EXPECT_EQ(object, nullptr) << c.kind;
        } else {
            ASSERT_NE(object, nullptr) << c.kind << "/" << c.subtype;
            EXPECT_EQ(typeid(*object), *c.type) << c.kind << "/" << c.subtype;
        }
    }
}

// Reading skips leading blanks, stops at the first character that doesn't fit and yields 0 where
// no number was found. A number that is too large sticks at the limit instead of wrapping round.
TEST(UiFactory, ValuesReadAsTextToNumberConversion)
{
    EXPECT_EQ(PropertyInt(" 42px"), 42);
    EXPECT_EQ(PropertyInt("-7"), -7);
    EXPECT_EQ(PropertyInt("x1"), 0);
    EXPECT_EQ(PropertyInt(""), 0);
    EXPECT_EQ(PropertyInt("99999999999999"), INT32_MAX);
    EXPECT_EQ(PropertyCoordinate("99999999"), kMaxObjectCoordinate);
    EXPECT_FLOAT_EQ(PropertyFloat("0.05"), 0.05f);
    EXPECT_FLOAT_EQ(PropertyFloat(" 2.5e"), 2.5f);
    EXPECT_EQ(PropertyFloat("abc"), 0.0f);
    EXPECT_EQ(PropertyFloat("1e300"), FLT_MAX);
    // Red in the low byte, blue in the high byte; alpha always 255.
    EXPECT_EQ(PropertyColor("255"), Orvo::Color(255, 0, 0, 255));
    EXPECT_EQ(PropertyColor("16711680"), Orvo::Color(0, 0, 255, 255));
    EXPECT_EQ(PropertyColor("junk"), Orvo::Color(0, 0, 0, 255));
}

// The hook lists are compared in order, as hooks are added when their key is read: a colour or
// alpha key brings the tint pair, the mode ADD the additive pair. An unknown image key leaves the
// image null and the sprite still loads.
TEST_F(UiObjects, SpriteKeysSetTheRectangleColourAndHooksInOrder)
{
    Load({DtmNode{"Plain", 3, 0, {{"_intX", "5"}, {"_intWidth", "-8"}, {"_keyImg", "strip"}}, {}},
          DtmNode{"Faded", 3, 0, {{"_intAlphaSpr", "128"}}, {}},
          DtmNode{"Added", 3, 0, {{"_colorItemSpr", "65280"}, {"_strModeDraw", "ADD"}}, {}},
          DtmNode{"Lower", 3, 0, {{"_strModeDraw", "add"}}, {}},
          DtmNode{"Late", 3, 0, {{"_intAlphaSpr", "10"}, {"_colorItemSpr", "255"}}, {}},
          DtmNode{"NoImage", 3, 0, {{"_keyImg", "missing"}}, {}}});
    auto* plain = Get<sSprite>("Plain");
    EXPECT_EQ(plain->x, 5);
    EXPECT_EQ(plain->width, -8);
    EXPECT_NE(plain->GetImage(), nullptr);
    EXPECT_EQ(plain->GetColor(), Orvo::Color(255, 255, 255, 255));
    EXPECT_TRUE(UiTestAccess::SpriteOf(*plain).preDrawHooks.empty());
    EXPECT_TRUE(UiTestAccess::SpriteOf(*plain).postDrawHooks.empty());
    EXPECT_EQ(UiTestAccess::SpriteOf(*plain).drawCallback, &DrawSpriteImage);

    auto* faded = Get<sSprite>("Faded");
    EXPECT_EQ(faded->GetColor().GetAlpha(), 128);
    EXPECT_EQ(UiTestAccess::SpriteOf(*faded).preDrawHooks, (std::vector<SpriteHook>{TintOnHook}));
    EXPECT_EQ(UiTestAccess::SpriteOf(*faded).postDrawHooks, (std::vector<SpriteHook>{TintOffHook}));

    auto* added = Get<sSprite>("Added");
    EXPECT_EQ(added->GetColor(), Orvo::Color(0, 255, 0, 255));
    EXPECT_EQ(UiTestAccess::SpriteOf(*added).preDrawHooks, (std::vector<SpriteHook>{TintOnHook, AdditiveOnHook}));
    EXPECT_EQ(UiTestAccess::SpriteOf(*added).postDrawHooks, (std::vector<SpriteHook>{TintOffHook, AdditiveOffHook}));
    EXPECT_TRUE(UiTestAccess::SpriteOf(*Get<sSprite>("Lower")).preDrawHooks.empty());
    // The colour given after the alpha brings alpha 255 back.
    EXPECT_EQ(Get<sSprite>("Late")->GetColor(), Orvo::Color(255, 0, 0, 255));
    EXPECT_EQ(Get<sSprite>("NoImage")->GetImage(), nullptr);

    // Enabling the tint twice must not add a second hook: Faded has one from its alpha key, Plain
    // gets its first here.
    EnableSpriteTint(faded);
    EnableSpriteTint(plain);
    EXPECT_EQ(UiTestAccess::SpriteOf(*faded).preDrawHooks.size(), 1u);
    EXPECT_EQ(UiTestAccess::SpriteOf(*plain).preDrawHooks, (std::vector<SpriteHook>{TintOnHook}));
}

TEST(UiSprite, StretchDestinationMirrorsAndFollowsTheGraphicsScale)
{
    Orvo::Graphics g;
    // A negative size moves the corner to the far edge and keeps its sign: 10 + 30 = 40 with width
    // -30.
    EXPECT_EQ(StretchDestination(10, 20, -30, 40, &g), Orvo::Rect(40, 20, -30, 40));
    EXPECT_EQ(StretchDestination(10, 20, 30, -40, &g), Orvo::Rect(10, 60, 30, -40));
    // Scaling works about the origin (4, 1). Rounding the corner down and the size up leaves no
    // gap here: the result ends at 14 + 8 = 22, where a neighbour at x 16 would start, floor(12 *
    // 1.5) + 4.
    g.scaleX = 1.5f;
    g.scaleY = 0.5f;
    g.scaleOriginX = 4;
    g.scaleOriginY = 1;
    // x: floor((11 - 4) * 1.5) + 4 = 14; y: floor((6 - 1) * 0.5) + 1 = 3;
    // sizes rounded up: ceil(5 * 1.5) = 8, ceil(5 * 0.5) = 3.
    EXPECT_EQ(StretchDestination(11, 6, 5, 5, &g), Orvo::Rect(14, 3, 8, 3));
}

// Draws the list at the recorder to check the arguments, then one sprite onto real pixels. Two
// draws for three sprites show that the hidden one is skipped, and list order puts Glow first.
TEST_F(UiObjects, SpriteDrawsItsImageBetweenItsHooks)
{
    Load({DtmNode{"Glow", 3, 0,
                  {{"_intX", "2"}, {"_intY", "1"}, {"_intWidth", "-30"}, {"_intHeight", "10"}, {"_keyImg", "strip"},
                   {"_colorItemSpr", "255"}, {"_intAlphaSpr", "64"}, {"_strModeDraw", "ADD"}}, {}},
          DtmNode{"Whole", 3, 0,
                  {{"_intX", "2"}, {"_intY", "20"}, {"_intWidth", "30"}, {"_intHeight", "10"}, {"_keyImg", "strip"}},
                  {}},
          DtmNode{"Hidden", 3, 0, {{"_keyImg", "strip"}}, {}}});
    Get<sSprite>("Hidden")->SetVisible(false);
    StretchRecorder recorder;
    Orvo::Graphics g(&recorder);
    DrawObjectList(list, &g);
    ASSERT_EQ(recorder.draws.size(), 2u);
    const auto& glow = recorder.draws[0];
    EXPECT_EQ(glow.dest, Orvo::Rect(32, 1, -30, 10));  // mirrored from the far edge
    EXPECT_EQ(glow.src, Orvo::Rect(0, 0, 30, 10));
    EXPECT_EQ(glow.color, Orvo::Color(255, 0, 0, 64));
    EXPECT_EQ(glow.drawMode, Orvo::DRAWMODE_ADDITIVE);
    EXPECT_EQ(recorder.draws[1].color, Orvo::Color::White);  // the hooks were undone
    EXPECT_EQ(recorder.draws[1].drawMode, Orvo::DRAWMODE_NORMAL);

    Orvo::MemoryImage dest;
    dest.Create(40, 40);
    Orvo::Graphics pixels(&dest);
    // The sprite starts at x 2, so x 5, 15 and 25 are strip columns 3, 13 and 23, one in each
    // cell.
    Get<sSprite>("Whole")->Draw(&pixels);
    EXPECT_EQ(PixelAt(dest, 5, 25), kRedStretched);
    EXPECT_EQ(PixelAt(dest, 15, 25), kGreenStretched);
    EXPECT_EQ(PixelAt(dest, 25, 25), kBlueStretched);
}

// The state number picks the cell: 1 to 3 are the strip's columns, and cell 0 is empty, so state 0
// paints nothing and the pixel stays 0.
TEST_F(UiObjects, ThreeColumnButtonDrawsTheCellOfItsState)
{
    Load({Button("Ok", 0)});
    auto* button = Get<sObjButton>("Ok");
    EXPECT_EQ(UiTestAccess::Of(*button).cells[0], Orvo::Rect(0, 0, 0, 0));
    EXPECT_EQ(UiTestAccess::Of(*button).cells[1], Orvo::Rect(0, 0, 10, 10));
    EXPECT_EQ(UiTestAccess::Of(*button).cells[3], Orvo::Rect(20, 0, 10, 10));
    EXPECT_EQ(button->HitRect(), Orvo::Rect(10, 10, 20, 10));
    const std::pair<int, uint32_t> states[] = {{1, kRedStretched}, {2, kGreenStretched}, {3, kBlueStretched}, {0, 0u}};
    for (const auto& [state, color] : states) {
        Orvo::MemoryImage dest;
        dest.Create(40, 30);
        Orvo::Graphics g(&dest);
        UiTestAccess::Of(*button).state = state;
        button->Draw(&g);
        // The 10-pixel cell stretched over the 20 x 10 button.
        EXPECT_EQ(PixelAt(dest, 10, 10), color) << state;
        EXPECT_EQ(PixelAt(dest, 29, 19), color) << state;
        EXPECT_EQ(PixelAt(dest, 9, 10), 0u) << state;
        EXPECT_EQ(PixelAt(dest, 30, 10), 0u) << state;
    }
}

// A press is taken while hovered, leaving the button drops it, and the name is sent on the
// release. The first press therefore sends nothing, as the pointer leaves before the release.
TEST_F(UiObjects, ButtonSendsItsNameOnlyForAPressAndReleaseWhileHovered)
{
    Load({Button("Ok", 0)});
    auto* button = Get<sObjButton>("Ok");
    RouteMouseMove(list, 15, 15);
    EXPECT_EQ(button->State(), sObjButton::STATE_HOVER);
    EXPECT_FALSE(RouteMouseDown(list, 15, 15, -1));  // the right button does nothing
    EXPECT_TRUE(RouteMouseDown(list, 15, 15, 1));
    EXPECT_EQ(button->State(), sObjButton::STATE_PRESSED);
    RouteMouseMove(list, 50, 50);  // dragged out
    EXPECT_EQ(button->State(), sObjButton::STATE_NORMAL);
    RouteMouseMove(list, 15, 15);  // the focus left with the pointer and comes back
    // The state is read after the release, and just when the release was taken. Coming back must
    // not revive the dropped press, which the empty event list confirms.
    EXPECT_FALSE(RouteMouseUp(list, 15, 15, 1) && button->State() == sObjButton::STATE_PRESSED);
    EXPECT_TRUE(listener.events.empty());

    RouteMouseMove(list, 30, 20);  // the far corner is inside
    // Press codes 1 and 3 both work the button, -1 does not. The point is 10 + 20 across, so hits
    // reach one pixel further than the drawing, which ends at 29.
    EXPECT_TRUE(RouteMouseDown(list, 30, 20, 3));
    EXPECT_TRUE(RouteMouseUp(list, 30, 20, 3));
    EXPECT_EQ(button->State(), sObjButton::STATE_HOVER);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"button Ok"}));

    UiTestAccess::Of(*button).state = sObjButton::STATE_DISABLED;
    RouteMouseMove(list, 15, 15);
    EXPECT_FALSE(RouteMouseDown(list, 15, 15, 1));
    EXPECT_EQ(button->State(), sObjButton::STATE_DISABLED);
}

// Checks the caption's place with the numbers of the fake font: width 14 and ascent 12. The height
// term is 19 >> 1 = 9, which drops the half, so y is 10 + 9 - 2 = 17. A pressed button moves the
// caption one pixel right and one down.
TEST_F(UiObjects, ButtonCaptionIsCentredAndMovesWhenPressed)
{
    Load({Button("Ok", 0, {{"_keyText", "ok"}, {"_intDeltaX", "1"}, {"_intDeltaY", "-2"}, {"_colorItem", "255"}})});
    auto* button = Get<sObjButton>("Ok");
    EXPECT_EQ(button->Caption(), "OK");
    EXPECT_EQ(UiTestAccess::Of(*button).captionColor, Orvo::Color(255, 0, 0, 255));
    RecordingFont font;
    Orvo::MemoryImage dest;
    dest.Create(40, 30);
    Orvo::Graphics g(&dest);
    button->Draw(&g);
    EXPECT_TRUE(font.draws.empty());  // no font, no caption
    button->SetFont(&font);
    button->Draw(&g);
    UiTestAccess::Of(*button).state = sObjButton::STATE_PRESSED;
    button->Draw(&g);
    ASSERT_EQ(font.draws.size(), 2u);
    // x: 10 + ((20 - 14) >> 1) + 1; y: 10 + ((12 + 10 - 2 - 1) >> 1) - 2.
    EXPECT_EQ(font.draws[0].x, 14);
    EXPECT_EQ(font.draws[0].y, 17);
    EXPECT_EQ(font.draws[1].x, 15);
    EXPECT_EQ(font.draws[1].y, 18);
    EXPECT_EQ(font.draws[0].color, Orvo::Color(255, 0, 0, 255));
}

TEST_F(UiObjects, FontNamesResolveThroughTheResourceTable)
{
    RecordingFont font;
    Orvo::Font* saved = FONT_STAT_LIGHT;
    // The name is looked up during Load and the objects keep the pointer, so the global can be put
    // back straight after. An ASSERT failing in Load returns from Load alone, so the restore still
    // runs.
    FONT_STAT_LIGHT = &font;
    Load({DtmNode{"Label", 4, 0,
                  {{"_intX", "1"}, {"_intY", "2"}, {"_intWidth", "100"}, {"_intHeight", "30"}, {"_keyText", "hello"},
                   {"_strFontName", "FONT_STAT_LIGHT"}, {"_intAlign", "2"}}, {}},
          DtmNode{"Sound", 4, 0, {{"_keyText", "hello"}, {"_strFontName", "SOUND_BUTTON"}}, {}},
          Button("Ok", 0, {{"_keyText", "ok"}, {"_strFontName", "FONT_STAT_LIGHT"}})});
    FONT_STAT_LIGHT = saved;
    auto* label = Get<sText>("Label");
    EXPECT_EQ(UiTestAccess::Of(*label).font, &font);
    EXPECT_EQ(label->Text(), "Hello");
    EXPECT_EQ(UiTestAccess::Of(*label).color.GetAlpha(), 0);  // no "_colorItem"
    EXPECT_EQ(UiTestAccess::Of(*Get<sText>("Sound")).font, nullptr);  // a sound is no font
    EXPECT_EQ(UiTestAccess::Of(*Get<sObjButton>("Ok")).font, &font);

    Orvo::MemoryImage dest;
    dest.Create(120, 40);
    Orvo::Graphics g(&dest);
    label->Draw(&g);
    ASSERT_EQ(font.draws.size(), 1u);
    EXPECT_EQ(font.draws[0].text, "Hello");
    EXPECT_EQ(font.draws[0].x, 1);
    label->SetText("");
    label->Draw(&g);
    EXPECT_EQ(font.draws.size(), 1u);
}

TEST_F(UiObjects, CheckBoxReportsOnThePressAndKeepsItsStateWhenLeft)
{
    Load({Button("Check", 1)});
    auto* box = Get<sObjCheckbox>("Check");
    EXPECT_FALSE(box->IsChecked());
    // As the single child the box already has the focus, so the refusal comes from the missing
    // hover.
    EXPECT_FALSE(RouteMouseDown(list, 15, 15, 1));  // not hovered yet
    RouteMouseMove(list, 15, 15);
    EXPECT_TRUE(UiTestAccess::CheckboxHover(*box));
    EXPECT_TRUE(RouteMouseDown(list, 15, 15, 1));
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(listener.events, (std::vector<std::string>{"checkbox Check on"}));
    EXPECT_FALSE(RouteMouseUp(list, 15, 15, 1));
    RouteMouseMove(list, 100, 100);
    EXPECT_FALSE(UiTestAccess::CheckboxHover(*box));
    EXPECT_TRUE(box->IsChecked());
    RouteMouseMove(list, 15, 15);
    EXPECT_TRUE(RouteMouseDown(list, 15, 15, 2));
    EXPECT_EQ(listener.events.back(), "checkbox Check off");
    box->SetChecked(true);
    EXPECT_EQ(box->State(), 2);
}

// A press goes to the focused child, which is the last one at first. A move can hand the focus on
// if its holder agrees.
TEST_F(UiObjects, AttachingFocusesEachParentsLastChildAndPressesReachOnlyIt)
{
    Load({Button("A", 0), Button("B", 0), Button("C", 0)});
    EXPECT_EQ(list[0]->FocusedChild(), list[3].get());
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i]->GetIndex(), int(i));
    auto* a = Get<sObjButton>("A");
    // A is put in the hover state by hand, so it would take the press if it got one; the refusal
    // below then comes from the focus.
    UiTestAccess::Of(*a).state = sObjButton::STATE_HOVER;
    // All three share one rectangle when loaded. Moving B and C away leaves A as the one hit at
    // (15, 15).
    UiTestAccess::Of(*Get<sObjButton>("B")).hitRect.mX = 100;
    UiTestAccess::Of(*Get<sObjButton>("C")).hitRect.mX = 200;
    EXPECT_FALSE(RouteMouseDown(list, 15, 15, 1));  // C holds the focus
    RouteMouseMove(list, 15, 15);                  // C agrees to pass the focus to A
    EXPECT_EQ(list[0]->FocusedChild(), a);
    EXPECT_TRUE(RouteMouseDown(list, 15, 15, 1));
    EXPECT_TRUE(PointInRect(10, 10, 20, 10, 30, 20));
    EXPECT_FALSE(PointInRect(10, 10, 20, 10, 31, 20));
    EXPECT_FALSE(PointInRect(10, 10, 20, 10, 9, 15));
}

TEST_F(UiObjects, HorizontalRightBarShowsTheRightPartOfItsFill)
{
    // A step of 1 spans the whole range, so one Update brings the shown value to its target.
    Load({Bar("Level", "HOR_RIGHT", {{"_floatDelta", "1"}})});
    auto* bar = Get<sObjectBar>("Level");
    EXPECT_EQ(bar->GetDirection(), sObjectBar::HOR_RIGHT);
    bar->SetValue(0.25f);
    bar->Update(0);
    EXPECT_EQ(bar->Fill(), Orvo::Rect(150, 0, 50, 10));
    Orvo::MemoryImage dest;
    dest.Create(210, 12);
    Orvo::Graphics g(&dest);
    bar->Draw(&g);
    EXPECT_EQ(PixelAt(dest, 149, 5), 0u);
    // The fill image's own columns 150 and 199 (blue = column), drawn with
    // the software blit's rounding (v * 255 >> 8).
    EXPECT_EQ(PixelAt(dest, 150, 5), 0xFF000000u | (150u * 255 >> 8));
    EXPECT_EQ(PixelAt(dest, 199, 5), 0xFF000000u | (199u * 255 >> 8));
}

// SetValue sets a target; the shown value, which GetValue returns, moves toward it by one step in
// each Update. With 0.05 the way from 0 to 1 takes 20 updates.
TEST_F(UiObjects, BarMovesByItsStepAndIsFullOnlyAtOne)
{
    Load({Bar("Progress", "HOR_LEFT", {{"_floatDelta", "0.05"}}), Bar("Odd", "HOR_LEFT", {{"_floatDelta", "-1"}})});
    auto* bar = Get<sObjectBar>("Progress");
    bar->SetValue(1.0f);
    int updates = 0;
    while (!bar->IsFull() && updates < 100) {
        bar->Update(updates++);
        if (updates == 1) {
            EXPECT_FLOAT_EQ(bar->GetValue(), 0.05f);
        } else if (updates == 2) {
            EXPECT_FLOAT_EQ(bar->GetValue(), 0.10f);
        }
    }
    EXPECT_EQ(updates, 20);
    EXPECT_EQ(bar->Fill().mWidth, 200);
    // 0.999 of 200 is 199.8 pixels, nearly the whole bar, yet full means that the value has
    // reached one.
    bar->SetValue(0.999f);
    bar->Update(0);
    EXPECT_FALSE(bar->IsFull());
    bar->SetValue(7.0f);  // clamped
    bar->Update(0);
    EXPECT_TRUE(bar->IsFull());

    // A step below zero reads as no step: the value stays instead of
    // running away from its target.
    auto* odd = Get<sObjectBar>("Odd");
    odd->SetValue(0.5f);
    odd->Update(0);
    odd->Update(1);
    EXPECT_EQ(odd->GetValue(), 0.0f);
}

TEST_F(UiObjects, InteractiveBarFollowsADragAtOnce)
{
    Load({Bar("Volume", "HOR_LEFT", {{"_floatDelta", "0.01"}, {"_keyImgCenterBar", "knob"}}),
          Bar("Passive", "HOR_LEFT"), Bar("Empty", "VERT_TOP", {{"_intHeight", "0"}})});
    auto* bar = Get<sObjectBar>("Volume");
    EXPECT_EQ(bar->KnobWidth(), 8);
    EXPECT_FALSE(RouteMouseDown(list, 50, 5, 1));  // passive by default
    bar->SetInteractive(true);
    // Empty is the last child and holds the focus after loading, so a move has to hand it to this
    // bar before a press can arrive.
    RouteMouseMove(list, 50, 5);
    EXPECT_EQ(list[0]->FocusedChild(), bar);
    EXPECT_TRUE(RouteMouseDown(list, 50, 5, -1));  // any button drags
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.25f);
    RouteMouseMove(list, 300, 40);  // the drag follows outside the bar too
    EXPECT_FLOAT_EQ(bar->GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(listener.lastBarValue, 1.0f);
    // While dragging the bar keeps the focus.
    EXPECT_FALSE(bar->PassFocusTo(Get<sObjectBar>("Passive")));
    // The first release ends the drag, so the second finds nothing to end. Neither reports: the
    // two events are the press and the move.
    EXPECT_TRUE(RouteMouseUp(list, 300, 40, 1));
    EXPECT_FALSE(RouteMouseUp(list, 300, 40, 1));
    EXPECT_EQ(listener.events, (std::vector<std::string>{"bar Volume", "bar Volume"}));

    // The knob sits at the fill's edge and is drawn there.
    bar->Update(0);
    Orvo::MemoryImage dest;
    dest.Create(220, 20);
    Orvo::Graphics g(&dest);
    bar->Draw(&g);
    // The knob's middle lies on the fill's edge: 200 - 8 / 2 across, and (10 - 12) / 2 = -1 down.
    // Its last column is 196 + 7 = 203, beyond the bar, so green there can come from the knob
    // alone.
    EXPECT_EQ(bar->KnobX(), 200 - 4);
    EXPECT_EQ(bar->KnobY(), -1);
    EXPECT_EQ(PixelAt(dest, 203, 5), kGreenStretched);

    // A bar of no height ignores points.
    auto* empty = Get<sObjectBar>("Empty");
    // A vertical bar's value is a share of its height, which a height of 0 can't give; the value
    // stays and no event is added.
    empty->SetFromPoint(0, 0);
    EXPECT_EQ(empty->GetValue(), 0.0f);
    EXPECT_EQ(listener.events.size(), 2u);
}

TEST_F(UiObjects, BarWithAKnobButNoFillImageStillDraws)
{
    Load({DtmNode{"Knob", 3, 1,
                  {{"_intX", "4"}, {"_intY", "4"}, {"_intWidth", "100"}, {"_intHeight", "10"},
                   {"_strTypeBar", "VERT_BOTTOM"}, {"_keyImgCenterBar", "knob"}, {"_keyImgBackBar", "fill"},
                   {"_floatDelta", "1"}},
                  {}}});
    auto* bar = Get<sObjectBar>("Knob");
    bar->SetValue(0.5f);
    bar->Update(0);
    Orvo::MemoryImage dest;
    dest.Create(220, 30);
    Orvo::Graphics g(&dest);
    bar->Draw(&g);
    // Half of the height 10 is 5 pixels, and VERT_BOTTOM puts them at the lower end. Fill is
    // relative to the bar, while the knob's place includes the bar's own corner (4, 4).
    EXPECT_EQ(bar->Fill(), Orvo::Rect(0, 5, 100, 5));
    EXPECT_EQ(bar->KnobX(), 4 - 4);
    EXPECT_EQ(bar->KnobY(), 4 + 5 - 6);
    EXPECT_EQ(PixelAt(dest, 4, 4), kGreenStretched);                   // the knob
    // x 54 is 50 pixels into the bar, so image column 50, which rounds to 49. The point is clear
    // of the knob, which covers x 0 to 7, and lies above the fill, which starts at 4 + 5 = 9.
    EXPECT_EQ(PixelAt(dest, 54, 6), 0xFF000000u | (50u * 255 >> 8));  // the back image
}
