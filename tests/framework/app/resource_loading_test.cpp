/*
 * Runs the resource manager from manifest text to loaded images, sounds and fonts. Loader ties
 * together a temporary folder, a fake sound manager, the load host and the manager; a test writes
 * its files there, calls Parse with the groups and then loads a group whole with LoadGroup, or
 * entry by entry with BeginGroupLoad and LoadNextEntry. The results are read back through the
 * Require lookups, which throw when a resource is not loaded, while load failures are kept as text
 * in the manager.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "framework/app/resource_manager.hpp"
#include "framework/fonts/image_font.hpp"
#include "framework/fonts/sys_font.hpp"
#include "framework/graphics/image_registry.hpp"
#include "framework/resources/image_lib.hpp"
#include "tests/support/fake_sound_manager.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/datagen/formats/font_writer.hpp"

using Orvo::Font;
using Orvo::ImageRegistry;
using Orvo::MemoryImage;
using Orvo::ResourceManager;
using Orvo::ResourceManagerException;
using Orvo::SharedImageHandle;
using TestSupport::FakeSoundManager;
using TestSupport::TempDir;

namespace {

// A PNG of the given size whose pixel (x, y) is fn(x, y).
template <typename Fn>
void WritePng(const TempDir& dir, const std::string& name, int w, int h, Fn fn)
{
    // Pixels lie row by row, so (x, y) is at y * w + x. The unique_ptr frees the image on each way
    // out.
    std::unique_ptr<ImageLib::Image> image(ImageLib::AllocateImage(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->mBits[y * w + x] = fn(x, y);
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(ImageLib::SavePng(dir.File(name), *image));
}

void WriteSolidPng(const TempDir& dir, const std::string& name, int w, int h, uint32_t color = 0xFF336699)
{
    WritePng(dir, name, w, h, [color](int, int) { return color; });
}

// Members are destroyed in reverse order, so the manager goes first, while the host, the sounds
// and the folder it works with still exist. The host points at the sounds member and the manager
// at the host, so a copied Loader would point into the old one.
struct Loader {
    TempDir dir;
    FakeSoundManager sounds;
    Orvo::ResourceLoadHost host;
    ResourceManager manager{nullptr};

    Loader() { host.soundManager = &sounds; }

    // Parses a manifest whose entries take their paths from the folder.
    void Parse(const std::string& groups)
    {
        // The default path sits in a group of its own ahead of the others and carries over to
        // them, so path "one" becomes the folder's path plus "/one".
        dir.Write("data.xml", "<ResourceManifest>\n<Resources id=\"Setup\"><SetDefaults path=\"" + dir.Path() +
                                  "\"/></Resources>\n" + groups + "\n</ResourceManifest>\n");
        manager.SetLoadHost(&host);
        ASSERT_TRUE(manager.LoadManifest(dir.File("data.xml"))) << manager.GetFailureText();
    }
};

// Six entries, of which five can be loaded. Images without an id are looked up by file name
// without the extension, such as "a" for a.png. S1 leaves out volume and pan and S2 sets both, so
// the two cases can be told apart.
const char* kFiveEntries =
    "<Resources id=\"Game\">"
    "<Image path=\"a.png\"/><Sound id=\"S1\" path=\"one\"/><Image path=\"b.png\"/>"
    "<Sound id=\"S2\" path=\"two\" volume=\"0.25\" pan=\"-300\"/><Image path=\"c.png\"/>"
    "<Image id=\"P\" path=\"!program\"/>"
    "</Resources>";

}  // namespace

TEST(ResourceLoading, GroupOfThreeImagesAndTwoSoundsLoadsFiveEntriesOneByOne)
{
    Loader l;
    for (const char* name : {"a.png", "b.png", "c.png"})
        WriteSolidPng(l.dir, name, 4, 4);
    l.Parse(kFiveEntries);

    EXPECT_EQ(l.manager.CountGroupSounds("Game"), 2);
    // An empty second argument counts nothing, even though the group has entries.
    EXPECT_EQ(l.manager.CountGroupEntries("Game", {}), 0);
    l.manager.BeginGroupLoad("Game");
    int loaded = 0;
    // LoadNextEntry returns false both at the end of the group and on a failure, so HasFailed has
    // to be asked afterwards to tell them apart.
    while (l.manager.LoadNextEntry())
        ++loaded;
    // Three images and two sounds; the "!program" entry is passed over without being counted.
    EXPECT_EQ(loaded, 5);
    EXPECT_FALSE(l.manager.HasFailed());
    // Loading entry by entry does not mark the group loaded.
    EXPECT_FALSE(l.manager.IsGroupLoaded("Game"));

    MemoryImage* a = l.manager.RequireImage("a").Get();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->width, 4);
    // Index 5 is pixel (1, 1) of an image 4 wide, so this also looks past the first row.
    EXPECT_EQ(a->GetBits()[5], 0xFF336699u);
    int s1 = l.manager.RequireSound("S1");
    int s2 = l.manager.RequireSound("S2");
    EXPECT_EQ(l.sounds.loaded[s1], l.dir.Path() + "/one");
    // Volume and pan only reach the manager when the manifest gives them.
    EXPECT_FALSE(l.sounds.baseVolume.count(s1));
    EXPECT_FALSE(l.sounds.basePan.count(s1));
    EXPECT_DOUBLE_EQ(l.sounds.baseVolume[s2], 0.25);
    EXPECT_EQ(l.sounds.basePan[s2], -300);
    // "!program" entries are never loaded here.
    EXPECT_THROW(l.manager.RequireImage("P"), ResourceManagerException);
}

TEST(ResourceLoading, ReloadsOnlyAfterTheGroupWasDeleted)
{
    Loader l;
    for (const char* name : {"a.png", "b.png", "c.png"})
        WriteSolidPng(l.dir, name, 2, 2);
    l.Parse(kFiveEntries);

    ASSERT_TRUE(l.manager.LoadGroup("Game"));
    EXPECT_TRUE(l.manager.IsGroupLoaded("Game"));
    EXPECT_EQ(l.sounds.CountSounds(), 2);
    l.manager.BeginGroupLoad("Game");
    EXPECT_FALSE(l.manager.LoadNextEntry());  // everything is loaded already

    // Frees the resources but keeps the manifest entries, which is why the same group can be
    // loaded again below without another Parse.
    l.manager.DeleteGroupEntries("Game");
    EXPECT_FALSE(l.manager.IsGroupLoaded("Game"));
    EXPECT_EQ(l.sounds.CountSounds(), 0);
    EXPECT_THROW(l.manager.RequireSound("S1"), ResourceManagerException);
    EXPECT_THROW(l.manager.RequireImage("a"), ResourceManagerException);

    l.manager.BeginGroupLoad("Game");
    int loaded = 0;
    while (l.manager.LoadNextEntry())
        ++loaded;
    EXPECT_EQ(loaded, 5);
    EXPECT_EQ(l.sounds.CountSounds(), 2);

    // An empty group name frees every group and leaves none marked loaded.
    ASSERT_TRUE(l.manager.LoadGroup("Game"));
    // The LoadGroup call just before is needed to set the loaded mark again, since the entry by
    // entry loop leaves it unset.
    l.manager.DeleteGroupEntries("");
    EXPECT_FALSE(l.manager.IsGroupLoaded("Game"));
    EXPECT_EQ(l.sounds.CountSounds(), 0);
}

TEST(ResourceLoading, AlphaFileSuppliesTheAlphaOfEveryPixel)
{
    Loader l;
    WriteSolidPng(l.dir, "pic.png", 3, 2, 0xFF102030);
    // The mask value sits in the lowest byte and reaches at most 2 * 40 + 100 = 180, so it never
    // spills into the next channel.
    WritePng(l.dir, "mask.png", 3, 2, [](int x, int y) { return 0xFF000000u | uint32_t(x * 40 + y * 100); });
    WriteSolidPng(l.dir, "small.png", 2, 2);
    l.Parse("<Resources id=\"G\"><Image path=\"pic.png\" alphaimage=\"mask.png\" nopal=\"1\"/></Resources>"
            "<Resources id=\"Bad\"><Image id=\"B\" path=\"pic.png\" variant=\"x\" alphaimage=\"small.png\"/>"
            "</Resources>");

    ASSERT_TRUE(l.manager.LoadGroup("G")) << l.manager.GetFailureText();
    MemoryImage* image = l.manager.RequireImage("pic").Get();
    ASSERT_NE(image, nullptr);
    // The mask replaces the picture's own alpha of 0xFF and leaves the colour alone. Pixel 0 gets
    // 0, pixel 2 is (2, 0) with 80 = 0x50, and pixel 4 is (1, 1) with 40 + 100 = 140 = 0x8C.
    EXPECT_EQ(image->GetBits()[0], 0x00102030u);
    EXPECT_EQ(image->GetBits()[2], 0x50102030u);
    EXPECT_EQ(image->GetBits()[4], 0x8C102030u);
    EXPECT_TRUE(image->hasAlpha);

    // The mask is 2 by 2 and the picture 3 by 2. The message names the picture first and the mask
    // second.
    EXPECT_FALSE(l.manager.LoadGroup("Bad"));
    EXPECT_EQ(l.manager.GetFailureText(), "AlphaImage size mismatch between " + l.dir.File("pic.png") + " and " +
                                              l.dir.File("small.png"));
}

TEST(ResourceLoading, AlphaGridGivesEveryCelTheSameMask)
{
    Loader l;
    // Split into 4 columns and 2 rows this gives cels of 32 by 32, the size the grid file must
    // have.
    WriteSolidPng(l.dir, "sheet.png", 128, 64, 0xFFFFFFFF);
    // The largest value is 31 + 31 * 4 = 155, which fits in one byte.
    WritePng(l.dir, "grid.png", 32, 32, [](int x, int y) { return uint32_t(x + y * 4); });
    WriteSolidPng(l.dir, "wrong.png", 64, 32);
    l.Parse("<Resources id=\"G\"><Image path=\"sheet.png\" alphagrid=\"grid.png\" cols=\"4\" rows=\"2\" nopal=\"1\"/>"
            "</Resources><Resources id=\"Bad\">"
            "<Image id=\"W\" path=\"sheet.png\" variant=\"w\" alphagrid=\"wrong.png\" cols=\"4\" rows=\"2\"/>"
            "</Resources>");

    ASSERT_TRUE(l.manager.LoadGroup("G")) << l.manager.GetFailureText();
    MemoryImage* image = l.manager.RequireImage("sheet").Get();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->celColumns, 4);
    EXPECT_EQ(image->celRows, 2);
    const uint32_t* bits = image->GetBits();
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col)
            for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {5, 7}, {31, 31}}) {
                // For row 1, column 2 and the point (5, 7) the index is (32 + 7) * 128 + 64 + 5 =
                // 5061, and the expected alpha is 5 + 28 = 33.
                uint32_t pixel = bits[(row * 32 + y) * 128 + col * 32 + x];
                EXPECT_EQ(pixel, (uint32_t(x + y * 4) << 24) | 0xFFFFFF) << row << "," << col;
            }

    // The grid must match one cel, not the sheet: 64 by 32 is refused where a cel is 32 by 32.
    EXPECT_FALSE(l.manager.LoadGroup("Bad"));
    EXPECT_EQ(l.manager.GetFailureText(), "GridAlphaImage size mismatch between " + l.dir.File("sheet.png") +
                                              " and " + l.dir.File("wrong.png"));
}

TEST(ResourceLoading, ImageOptionsReachTheImage)
{
    Loader l;
    WriteSolidPng(l.dir, "anim.png", 40, 10);
    l.Parse("<Resources id=\"G\"><Image path=\"anim.png\" cols=\"4\" anim=\"loop\" framedelay=\"3\" "
            "a4r4g4b4=\"1\" minsubdivide=\"1\" nopal=\"1\"/></Resources>");
    ASSERT_TRUE(l.manager.LoadGroup("G"));
    MemoryImage* image = l.manager.RequireImage("anim").Get();
    ASSERT_NE(image, nullptr);
    // Compared as a whole, so an extra flag would fail the test as well as a missing one.
    EXPECT_EQ(image->textureFlags, Orvo::kTextureA4R4G4B4 | Orvo::kTextureMinSubdivide);
    ASSERT_NE(image->animation, nullptr);
    EXPECT_EQ(image->animation->kind, Orvo::ImageAnimation::LOOP);
    // Four cels, from cols, with a frame delay of 3 each.
    EXPECT_EQ(image->animation->totalTime, 12);
}

TEST(ResourceLoading, LoadFailuresStopTheGroupWithTheirText)
{
    // The expected result of one group: its error text and how many entries were loaded before the
    // failure.
    struct Case {
        const char* entries;
        std::string error;
        int loadedBefore;
    };
    Loader l;
    WriteSolidPng(l.dir, "ok.png", 1, 1);
    std::string dir = l.dir.Path();
    // In the first case the third entry could load but is never reached, so the count stays at 1.
    // In the font case LATER stands in the same group, but after the entry that refers to it, and
    // a reference finds only fonts already loaded.
    const Case cases[] = {
        {"<Image path=\"ok.png\"/><Image path=\"none.png\"/><Image id=\"x\" path=\"ok.png\" variant=\"v\"/>",
         "Failed to load image: " + dir + "/none.png", 1},
        {"<Sound id=\"m\" path=\"missing\"/>", "Failed to load sound: " + dir + "/missing", 0},
        {"<Font id=\"r\" path=\"!ref:LATER\"/><Font id=\"LATER\" path=\"!sys:Sans\" size=\"9\"/>",
         "Ref font not found: LATER", 0},
        {"<Font id=\"b\" path=\"broken.txt\"/>", "Failed to load font: " + dir + "/broken.txt", 0},
    };
    std::string groups;
    for (size_t i = 0; i < std::size(cases); ++i)
        groups += "<Resources id=\"g" + std::to_string(i) + "\">" + cases[i].entries + "</Resources>";
    l.Parse(groups);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Starting a group drops the failure of the one before; otherwise the second case would
        // still report the first case's text.
        l.manager.BeginGroupLoad("g" + std::to_string(i));
        int loaded = 0;
        while (l.manager.LoadNextEntry())
            ++loaded;
        EXPECT_EQ(loaded, cases[i].loadedBefore) << i;
        EXPECT_TRUE(l.manager.HasFailed()) << i;
        EXPECT_EQ(l.manager.GetFailureText(), cases[i].error) << i;
    }
}

TEST(ResourceLoading, TruncatedAndCorruptedImageFilesFailWithTheirPath)
{
    Loader l;
    WriteSolidPng(l.dir, "good.png", 8, 8);
    std::string png = l.dir.Read("good.png");
    l.dir.Write("cut.png", png.substr(0, png.size() / 2));
    std::string corrupt = png;
    // The first 16 bytes of a PNG are its signature and the length and type of the first chunk.
    // They stay intact, so the file still looks like a PNG and the damage is met further in. XOR
    // with a non-zero value changes each byte it touches.
    for (size_t i = 16; i < corrupt.size(); i += 7)
        corrupt[i] = char(corrupt[i] ^ 0x5A);
    l.dir.Write("bad.png", corrupt);
    // Each row holds the entry and the file its error must name. In the last two the picture is
    // good and its mask is broken, so the message has to name the mask.
    const char* groups[][2] = {
        {"<Image path=\"cut.png\"/>", "cut.png"},
        {"<Image path=\"bad.png\"/>", "bad.png"},
        {"<Image id=\"a\" path=\"good.png\" variant=\"a\" alphaimage=\"cut.png\"/>", "cut.png"},
        {"<Image id=\"g\" path=\"good.png\" variant=\"g\" alphagrid=\"bad.png\" cols=\"2\"/>", "bad.png"},
    };
    std::string text;
    for (size_t i = 0; i < std::size(groups); ++i)
        text += "<Resources id=\"g" + std::to_string(i) + "\">" + groups[i][0] + "</Resources>";
    l.Parse(text);
    for (size_t i = 0; i < std::size(groups); ++i) {
        EXPECT_FALSE(l.manager.LoadGroup("g" + std::to_string(i))) << i;
        EXPECT_EQ(l.manager.GetFailureText(), "Failed to load image: " + l.dir.File(groups[i][1])) << i;
    }
}

TEST(ResourceLoading, OutOfSoundIds)
{
    Loader l;
    // Leaves room for a single sound, so the second entry of the group fails.
    l.sounds.idLimit = 1;
    l.Parse("<Resources id=\"G\"><Sound id=\"a\" path=\"a\"/><Sound id=\"b\" path=\"b\"/></Resources>");
    EXPECT_FALSE(l.manager.LoadGroup("G"));
    EXPECT_EQ(l.manager.GetFailureText(), "Out of free sound ids");
    // The sound loaded before the failure stays usable, and 0 is a valid id, not a sign of an
    // error.
    EXPECT_EQ(l.manager.RequireSound("a"), 0);
}

TEST(ResourceLoading, FontsOfEveryKindWithTags)
{
    Loader l;
    DataGen::BitmapFontOptions options;
    options.characters = "AaBb";
    options.shadowAndGlow = true;
    DataGen::BitmapFont bitmap;
    std::string error;
    ASSERT_TRUE(DataGen::WriteBitmapFont(options, l.dir.Path(), "main", &bitmap, &error)) << error;
    // Tags are split at commas and white space, and empty pieces are dropped, so the second font
    // gets "big", "red", "shadow" and "x". COPY can refer to IMG because IMG is loaded before it.
    l.Parse("<Resources id=\"F\">"
            "<Font id=\"SYS\" path=\"!sys:Sans\" size=\"12\" bold=\"1\" shadow=\"1\"/>"
            "<Font id=\"IMG\" path=\"main.txt\" tags=\"big,\tred  \r\nshadow,,x\"/>"
            "<Font id=\"COPY\" path=\"!ref:IMG\" tags=\"one\"/>"
            "</Resources>");
    ASSERT_TRUE(l.manager.LoadGroup("F")) << l.manager.GetFailureText();
    // The path decides the class: "!sys:" gives a SysFont and a text file an ImageFont. The cast
    // gives null for the wrong class, which the ASSERT catches before the pointer is used.
    auto* sys = dynamic_cast<Orvo::SysFont*>(l.manager.RequireFont("SYS"));
    ASSERT_NE(sys, nullptr);
    EXPECT_TRUE(sys->drawShadow);
    // Size 12 in the manifest becomes 16 pixels, a ratio of 4 to 3.
    EXPECT_EQ(sys->GetPixelSize(), 16);

    auto* image = dynamic_cast<Orvo::ImageFont*>(l.manager.RequireFont("IMG"));
    auto* copy = dynamic_cast<Orvo::ImageFont*>(l.manager.RequireFont("COPY"));
    ASSERT_NE(image, nullptr);
    ASSERT_NE(copy, nullptr);
    // A reference makes a font object of its own, so the tag added to the copy does not show up on
    // its source.
    EXPECT_NE(copy, image);
    EXPECT_EQ(image->GetHeight(), bitmap.height);
    for (const char* tag : {"big", "red", "shadow", "x"})
        EXPECT_TRUE(image->HasTag(tag)) << tag;
    EXPECT_FALSE(image->HasTag("one"));
    // The copy keeps the tags of its source and adds its own.
    EXPECT_TRUE(copy->HasTag("one"));
    EXPECT_TRUE(copy->HasTag("big"));
    EXPECT_EQ(l.manager.FindFont("NOPE"), nullptr);
    EXPECT_FALSE(l.manager.HasFailed());  // FindFont records nothing
}

TEST(ResourceLoading, TagsAreNotCutAtAFixedLength)
{
    std::string tags(1500, 'a');
    tags += ",last";
    EXPECT_EQ(Orvo::SplitFontTags(tags), (std::vector<std::string>{std::string(1500, 'a'), "last"}));
    // Text made up of separators alone gives no tags, rather than a list of empty ones.
    EXPECT_TRUE(Orvo::SplitFontTags(" ,\t").empty());
}

TEST(ResourceLoading, LookupsThrowNamingTheirOwnResource)
{
    Loader l;
    WriteSolidPng(l.dir, "a.png", 1, 1);
    // The group G fails at its sound, after its image is loaded. Later is never loaded, so L is
    // known to the manifest and still counts as not found.
    l.Parse("<Resources id=\"G\"><Image path=\"a.png\"/><Sound id=\"S\" path=\"missing\"/></Resources>"
            "<Resources id=\"Later\"><Image path=\"a.png\" id=\"L\" variant=\"l\"/></Resources>");
    EXPECT_FALSE(l.manager.LoadGroup("G"));  // records an error first

    // Turns the exception into its text. The fallback matches none of the expected messages, so a
    // lookup that does not throw fails its check.
    auto message = [](auto&& fn) {
        try {
            fn();
        } catch (const ResourceManagerException& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    EXPECT_EQ(message([&] { l.manager.RequireImage("nope"); }), "Image resource not found: nope");
    EXPECT_EQ(message([&] { l.manager.RequireImage("L"); }), "Image resource not found: L");
    EXPECT_EQ(message([&] { l.manager.RequireSound("S"); }), "Sound resource not found: S");
    EXPECT_EQ(message([&] { l.manager.RequireFont("F"); }), "Font resource not found: F");
    // The manager's own error text keeps the first error.
    EXPECT_EQ(l.manager.GetFailureText(), "Failed to load sound: " + l.dir.Path() + "/missing");
    // The failure of the group does not take back the image loaded before it.
    EXPECT_NE(l.manager.RequireImage("a").Get(), nullptr);
}

TEST(ResourceLoading, TheDefaultHostGivesABangNameAnEmptySharedImage)
{
    // Put in place of the current registry, so that the image lands in one the test can inspect;
    // the previous registry is restored at the end.
    ImageRegistry registry;
    ImageRegistry* previous = ImageRegistry::Current();
    ImageRegistry::SetCurrent(&registry);
    {
        // The scope releases the handle while the local registry is still the current one and
        // still alive.
        Orvo::ResourceLoadHost host;
        bool isNew = false;
        // No file of this name is written: the leading "!" makes the host hand out a new image
        // instead of reading one.
        SharedImageHandle drawn = host.GetSharedImage("!drawn", "", &isNew);
        EXPECT_TRUE(isNew);
        ASSERT_NE(drawn.Get(), nullptr);
        EXPECT_TRUE(registry.HasMemoryImage(drawn.Get()));
    }
    ImageRegistry::SetCurrent(previous);
}
