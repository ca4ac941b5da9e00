/*
 * Feeds small XML manifests to a ResourceManager and checks the entries, groups and error texts
 * that come out. The tests on well-formed and misplaced elements go through a helper that writes
 * the text to a temporary folder, loads it at once and keeps the result, so a test only looks
 * entries up afterwards. Others build the manager directly, to load a missing file, a manifest
 * inside a mounted archive, or damaged text. Failures are compared with the message plus the line
 * and file, so the line breaks inside the test strings matter.
 */
#include <gtest/gtest.h>

#include "framework/app/resource_manager.hpp"
#include "tests/framework/resources/pak_test_util.hpp"
#include "tests/support/temp_dir.hpp"

using Orvo::ResourceManager;
using TestSupport::TempDir;

namespace {

struct Manifest {
    // Declared before the manager, so it is destroyed after it and the folder outlives the
    // manager.
    TempDir dir;
    ResourceManager manager{nullptr};
    std::string path;
    bool ok = false;

    explicit Manifest(const std::string& body, bool wrap = true, bool is3D = false)
    {
        path = dir.File("data.xml");
        dir.Write("data.xml", wrap ? "<ResourceManifest>\n" + body + "\n</ResourceManifest>\n" : body);
        // Set before the load, because the tests expect the display kind to show in purgeBits of
        // the loaded entries.
        manager.SetDisplayIs3D(is3D);
        ok = manager.LoadManifest(path);
    }
    // Builds the ending a parse error carries, with the same path string that was given to
    // LoadManifest, so the whole text can be compared exactly.
    std::string Suffix(int line) const { return " on Line " + std::to_string(line) + " in File '" + path + "'"; }
};

std::vector<std::string> Ids(const ResourceManager::ResList* list)
{
    // A null list gives an empty vector, so a missing group shows up as a failed comparison
    // instead of a crash. List order is kept, which lets the tests check the order of entries.
    std::vector<std::string> ids;
    if (list != nullptr)
        for (const auto* entry : *list)
            ids.push_back(entry->id);
    return ids;
}

}  // namespace

TEST(ResourceManifest, ReadsGroupsDefaultsAndEntries)
{
    Manifest m(
        "<Resources id=\"Loading\">\n"
        "  <SetDefaults path=\"images\\\" idprefix=\"IMAGE_\"/>\n"
        "  <Image path=\"Cat.PNG\"/>\n"
        "  <Image id=\"Dog\" path=\"sub/dog.gif\"></Image>\n"
        "  <!-- a comment between entries -->\n"
        "  <Sound path=\"!program\" id=\"Beep\" volume=\"0.5\" pan=\"-20\"/>\n"
        "</Resources>\n"
        "<Resources id=\"Game\">\n"
        "  <SetDefaults path=\"sounds/\" idprefix=\"\"/>\n"
        "  <Sound path=\"jump.ogg\"/>\n"
        "  <Font path=\"fonts/main.txt\" image=\"fonts/main.png\" tags=\"a, b\"/>\n"
        "</Resources>\n"
        "<Resources id=\"Loading\"><Image path=\"late.png\"/></Resources>");
    ASSERT_TRUE(m.ok) << m.manager.GetFailureText();
    EXPECT_FALSE(m.manager.HasFailed());

    // No id is given, so it is made from the prefix and the file name without folder and
    // extension: "IMAGE_" and "Cat.PNG" give "IMAGE_Cat", with the case kept. The backslash ending
    // the default path comes out as a forward slash in the entry's path.
    const auto* cat = m.manager.FindImageEntry("IMAGE_Cat");
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(cat->path, "images/Cat.PNG");
    EXPECT_EQ(cat->group, "Loading");
    EXPECT_EQ(cat->type, ResourceManager::kImage);
    // The attribute map keeps the text as written in the manifest, while path above has the
    // default folder in front.
    EXPECT_EQ(cat->attributes.at("path"), "Cat.PNG");
    EXPECT_TRUE(cat->palettize);
    EXPECT_EQ(cat->rows, 1);
    EXPECT_EQ(cat->alphaColor, 0xFFFFFFu);
    EXPECT_EQ(cat->animation.kind, 0);
    ASSERT_NE(m.manager.FindImageEntry("IMAGE_Dog"), nullptr);
    EXPECT_EQ(m.manager.FindImageEntry("IMAGE_Dog")->path, "images/sub/dog.gif");

    // The prefix is also put before an id that is given: "Beep" becomes "IMAGE_Beep". A path of
    // "!program" does not get the default folder.
    const auto* beep = m.manager.FindSoundEntry("IMAGE_Beep");
    ASSERT_NE(beep, nullptr);
    EXPECT_TRUE(beep->fromProgram);
    EXPECT_EQ(beep->path, "!program");
    EXPECT_EQ(beep->volume, 0.5);
    EXPECT_EQ(beep->pan, -20);
    EXPECT_EQ(beep->soundId, -1);

    const auto* jump = m.manager.FindSoundEntry("jump");
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->path, "sounds/jump.ogg");
    EXPECT_EQ(jump->volume, -1.0);  // not given
    EXPECT_EQ(jump->group, "Game");
    const auto* font = m.manager.FindFontEntry("main");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->path, "sounds/fonts/main.txt");
    EXPECT_EQ(font->imagePath, "fonts/main.png");  // without the default path
    EXPECT_EQ(font->tags, "a, b");
    EXPECT_FALSE(font->sysFont);

    // A second group element with the same id appends to the same list.
    EXPECT_EQ(Ids(m.manager.GetGroupList("Loading")),
              (std::vector<std::string>{"IMAGE_Cat", "IMAGE_Dog", "IMAGE_Beep", "late"}));  // defaults carry across groups
    EXPECT_EQ(Ids(m.manager.GetGroupList("Game")), (std::vector<std::string>{"jump", "main"}));
    EXPECT_EQ(m.manager.FindImageEntry("cat"), nullptr);  // ids are case-sensitive
}

TEST(ResourceManifest, ImageAttributes)
{
    // The flags count by being present, whatever their value: nopal="0" still turns palettize off,
    // and a bare ddsurface or an empty nobits3d is accepted. The default path has no slash at its
    // end here, and one is put in when paths are joined.
    Manifest m(
        "<Resources id=\"g\">\n"
        "<SetDefaults path=\"img\"/>\n"
        "<Image path=\"a.png\" nopal=\"0\" a4r4g4b4 a8r8g8b8=\"x\" ddsurface minsubdivide nobits3d=\"\""
        " alphaimage=\"a_.gif\" alphagrid=\"g.png\" alphacolor=\"FF00ff\" variant=\"v2\" rows=\"4\" cols=\"2\"/>\n"
        "<Image path=\"b.png\" nobits2d anim=\"PingPong\" framedelay=\"3\" begindelay=\"10\" enddelay=\"20\""
        " perframedelay=\"4,,5\" framemap=\"\" rows=\"2\" cols=\"5\"/>\n"
        "<Image path=\"c.png\" nobits anim=\"none\" framedelay=\"7\"/>\n"
        "<Image path=\"d.png\" anim=\"LOOP\" perframedelay=\"1,2,3\"/>\n"
        "</Resources>");
    ASSERT_TRUE(m.ok) << m.manager.GetFailureText();
    const auto* a = m.manager.FindImageEntry("a");
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->palettize);
    EXPECT_TRUE(a->a4r4g4b4);
    EXPECT_TRUE(a->a8r8g8b8);
    EXPECT_TRUE(a->ddSurface);
    EXPECT_TRUE(a->minSubdivide);
    EXPECT_FALSE(a->purgeBits);  // nobits3d on a 2D display
    // The alpha images get the default folder in front, unlike a font's image.
    EXPECT_EQ(a->alphaImagePath, "img/a_.gif");
    EXPECT_EQ(a->alphaGridPath, "img/g.png");
    EXPECT_EQ(a->alphaColor, 0xFF00FFu);
    EXPECT_EQ(a->variant, "v2");
    EXPECT_EQ(a->rows, 4);
    EXPECT_EQ(a->cols, 2);

    const auto* b = m.manager.FindImageEntry("b");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->purgeBits);
    // Animation names are matched without regard to case: "PingPong" gives kind 2, and "LOOP"
    // further down gives kind 3.
    EXPECT_EQ(b->animation.kind, 2);
    // The cel count follows cols here: rows="2" and cols="5" give 5, not 10.
    EXPECT_EQ(b->animation.celCount, 5);
    EXPECT_EQ(b->animation.frameDelay, 3);
    EXPECT_EQ(b->animation.beginDelay, 10);
    EXPECT_EQ(b->animation.endDelay, 20);
    // An empty item in a list counts as 0, so "4,,5" gives three delays, and the empty framemap
    // gives a single 0 rather than an empty list.
    EXPECT_EQ(b->animation.perFrameDelays, (std::vector<int>{4, 0, 5}));
    EXPECT_EQ(b->animation.frameMap, (std::vector<int>{0}));

    const auto* c = m.manager.FindImageEntry("c");
    EXPECT_TRUE(c->purgeBits);
    EXPECT_EQ(c->animation.frameDelay, 1);  // only read for a real animation
    EXPECT_EQ(m.manager.FindImageEntry("d")->animation.kind, 3);
    EXPECT_EQ(m.manager.FindImageEntry("d")->animation.perFrameDelays, (std::vector<int>{1, 2, 3}));

    // The same two flags on a 3D display give the opposite result: nobits3d now purges the bits
    // and nobits2d does not.
    Manifest m3("<Resources id=\"g\"><Image path=\"a.png\" nobits3d /><Image path=\"b.png\" nobits2d /></Resources>",
                true, true);
    ASSERT_TRUE(m3.ok);
    EXPECT_TRUE(m3.manager.FindImageEntry("a")->purgeBits);
    EXPECT_FALSE(m3.manager.FindImageEntry("b")->purgeBits);
}

TEST(ResourceManifest, SystemFontsNeedAPointSize)
{
    Manifest good("<Resources id=\"f\"><Font id=\"Sys\" path=\"!sys:Arial\" size=\"12\" bold underline />"
                  "<Font id=\"Copy\" path=\"!ref:Sys\"/></Resources>");
    ASSERT_TRUE(good.ok) << good.manager.GetFailureText();
    const auto* sys = good.manager.FindFontEntry("Sys");
    EXPECT_TRUE(sys->sysFont);
    EXPECT_EQ(sys->path, "!sys:Arial");
    EXPECT_EQ(sys->size, 12);
    EXPECT_TRUE(sys->bold);
    EXPECT_TRUE(sys->underline);
    EXPECT_FALSE(sys->italic);
    // A "!ref:" path stays as written and does not mark the entry as a system font, so it needs no
    // size.
    EXPECT_EQ(good.manager.FindFontEntry("Copy")->path, "!ref:Sys");
    EXPECT_FALSE(good.manager.FindFontEntry("Copy")->sysFont);

    Manifest zero("<Resources id=\"f\">\n<Font id=\"Sys\" path=\"!sys:Arial\" size=\"0\"/></Resources>");
    EXPECT_FALSE(zero.ok);
    EXPECT_EQ(zero.manager.GetFailureText(), "SysFont needs point size" + zero.Suffix(3));
    EXPECT_NE(zero.manager.FindFontEntry("Sys"), nullptr);  // stays registered
}

TEST(ResourceManifest, ErrorsCarryLineAndFile)
{
    struct Case {
        std::string body;
        std::string error;
        int line;  // 0: no suffix expected
    } cases[] = {
        {"<Other/>", "Expecting ResourceManifest tag", 1},
        {"\n\n", "Unexpected End of File", 3},  // no start tag at all
        {"<ResourceManifest>\n<Resources id=\"a\"/>\n", "Unexpected End of File", 3},  // root never closed
        {"<ResourceManifest>\n<Resources id=\"\"/>", "No id specified.", 2},
        {"<ResourceManifest>\n<Resources>", "No id specified.", 2},
        {"<ResourceManifest>\n<Groups/>", "Invalid Section 'Groups'", 2},
        {"<ResourceManifest>\nstray text<Resources id=\"a\"/>", "Element Not Expected 'stray text'", 2},
        {"<ResourceManifest><Resources id=\"a\">\n\n<Music path=\"m\"/>", "Invalid Section 'Music'", 3},
        {"<ResourceManifest><Resources id=\"a\">\nwords</Resources>", "Element Not Expected 'words'", 2},
        {"<ResourceManifest><Resources id=\"a\">\n<Image path=\"a\"><x/></Image>", "Unexpected element found.", 2},
        {"<ResourceManifest><Resources id=\"a\">\n<Image id=\"x\"/>", "No path specified.", 2},
        {"<ResourceManifest><Resources id=\"a\">\n<Image path=\"\"/>", "No path specified.", 2},
        {"<ResourceManifest><Resources id=\"a\">\n<Image path=\"x/cat.png\"/>\n<Image path=\"y/cat.gif\"/>",
         "Resource already defined.", 3},
        {"<ResourceManifest><Resources id=\"a\">\n<Image path=\"a\" anim=\"bounce\"/>", "Invalid animation type.", 2},
        {"<ResourceManifest><Resources id=\"a\">\n<Image path=\"a\" rows=\"0\"/>", "Invalid rows or cols.", 2},
        {"<ResourceManifest><Resources id=\"a\">\n<Image path=\"a\" cols=\"-2\"/>", "Invalid rows or cols.", 2},
        {"<ResourceManifest><Resources id=\"a\">\n<Image path=\"a\" <x/>", "Unexpected '<'", 2},
        {"<ResourceManifest>\n</Resources>", "End 'Resources' Doesn't Match Start 'ResourceManifest'", 2},
    };
    for (const Case& c : cases) {
        Manifest m(c.body, false);
        EXPECT_FALSE(m.ok) << c.body;
        EXPECT_TRUE(m.manager.HasFailed());
        EXPECT_EQ(m.manager.GetFailureText(), c.error + m.Suffix(c.line)) << c.body;
    }

    ResourceManager manager(nullptr);
    // Nothing was parsed, so the message names the path itself and has no line or file ending.
    EXPECT_FALSE(manager.LoadManifest("/nonexistent/data.xml"));
    EXPECT_EQ(manager.GetFailureText(), "Resource file not found: /nonexistent/data.xml");
    // Without a parser the text stands alone, and the first error stays.
    EXPECT_FALSE(manager.RecordFailure("later"));
    EXPECT_EQ(manager.GetFailureText(), "Resource file not found: /nonexistent/data.xml");
}

TEST(ResourceManifest, ReadsTheManifestFromThePakArchive)
{
    TempDir dir;
    dir.Write("m.pak", MakePak({{"manifesttest\\data.xml",
                                 "<ResourceManifest>\r\n<Resources id=\"Init\">\r\n<Image path=\"a.png\"/>\r\n"
                                 "<Image path=\"b.png\"/>\r\n<Image path=\"a.jpg\"/>\r\n</Resources></ResourceManifest>"}}));
    ASSERT_TRUE(gPakInterface->MountPakFile(dir.File("m.pak")));
    ResourceManager manager(nullptr);
    EXPECT_FALSE(manager.LoadManifest("manifesttest/data.xml"));
    EXPECT_EQ(manager.GetFailureText(), "Resource already defined. on Line 5 in File 'manifesttest/data.xml'");
    EXPECT_NE(manager.FindImageEntry("b"), nullptr);  // entries before the error stay
}

TEST(ResourceManifest, TruncatedAndCorruptedManifestsFailCleanly)
{
    const std::string good =
        "<ResourceManifest>\n<Resources id=\"Game\">\n<SetDefaults path=\"img\" idprefix=\"I_\"/>\n"
        "<Image path=\"a.png\" anim=\"loop\" perframedelay=\"1,2\" rows=\"3\"/>\n"
        "<Sound path=\"s.ogg\" volume=\"0.3\"/>\n<Font path=\"!sys:Face\" size=\"9\"/>\n"
        "</Resources>\n</ResourceManifest>\n";
    TempDir dir;
    // Runs from the empty file up to and including the full text. Some cuts may still load, such
    // as one that drops just the last line break, so only the agreement between the result and
    // HasFailed is checked.
    for (size_t length = 0; length <= good.size(); ++length) {
        dir.Write("m.xml", good.substr(0, length));
        // A new manager for every length, since the first error stays in a manager and would show
        // up in later rounds.
        ResourceManager manager(nullptr);
        bool ok = manager.LoadManifest(dir.File("m.xml"));
        EXPECT_EQ(ok, !manager.HasFailed());
    }
    // A fixed seed makes every run damage the same bytes, so a failure can be repeated. The
    // unsigned arithmetic wraps at 32 bits by definition.
    uint32_t seed = 7;
    for (int round = 0; round < 200; ++round) {
        std::string bytes = good;
        seed = seed * 1103515245 + 12345;
        // The position comes from the seed without its low 8 bits, the new byte from its top 8
        // bits. In the first round the seed becomes 3429651764, so the byte written is 204.
        bytes[(seed >> 8) % bytes.size()] = char(seed >> 24);
        dir.Write("m.xml", bytes);
        ResourceManager manager(nullptr);
        // A changed byte can leave the manifest valid, so success is allowed. A failure must name
        // the file in the parser's form, which the "not found" message lacks.
        if (!manager.LoadManifest(dir.File("m.xml"))) {
            EXPECT_NE(manager.GetFailureText().find(" in File '"), std::string::npos);
        }
    }
}
