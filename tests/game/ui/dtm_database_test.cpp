/*
 * Builds small resource databases with DtmWriter in a temporary folder, opens them and checks the
 * object trees, texts and images read from them. The open database is global state: opening
 * another file replaces it, and the lookups take no handle, so each test opens its file before it
 * loads anything. Images in the shared table are counted by their users, and object lists take
 * part in that count. The damage tests patch bytes at fixed places: a 36-byte header, then 32-byte
 * directory entries, so the tree of a one-tree file starts at byte 68.
 */
#include "game/ui/dtm_database.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "framework/graphics/image.hpp"
#include "game/ui/object_factory.hpp"
#include "game/ui/sprite.hpp"
#include "tests/game/ui/ui_test_support.hpp"

using DataGen::DtmNode;
using DataGen::DtmWriter;
using TestSupport::TempDir;
using UiTest::ImageEntry;
using UiTest::OpenDatabase;
using UiTest::RecordingHost;

namespace {

std::vector<std::string> Names(const ObjectList& list)
{
    std::vector<std::string> names;
    for (const auto& object : list)
        names.push_back(object->name);
    return names;
}

// A writer with the tables every open needs.
DtmWriter WriterWithTables()
{
    DtmWriter writer;
    // The picture need not exist: the entry is not flagged for preloading and no test looks up its
    // key.
    writer.AddImage(ImageEntry("none", "none.png", "0", 1));
    writer.AddText("t", "text");
    return writer;
}

// Screen "S" with children A{A1, A2{A21}} and B.
DtmNode SampleScreen()
{
    // Both keys appear twice with different values, so that a test can tell whether the first or
    // the last one counts.
    DtmNode a{"A", 3, 0, {{"_intX", "1"}, {"_strNote", "first"}, {"_intX", "2"}, {"_strNote", "second"}}, {}};
    a.children.push_back(DtmNode{"A1", 4, 0, {}, {}});
    DtmNode a2{"A2", 5, 0, {}, {}};
    // Nodes are copied into their parent, so a2 needs its own child before it is added to a.
    a2.children.push_back(DtmNode{"A21", 5, 1, {}, {}});
    a.children.push_back(a2);
    DtmNode screen{"S", 1, 0, {}, {}};
    screen.children.push_back(a);
    screen.children.push_back(DtmNode{"B", 6, 0, {}, {}});
    return screen;
}

std::string ReadAll(const TempDir& dir, const char* name) { return dir.Read(name); }

}  // namespace

TEST(DtmDatabase, TreeReadsBackInPreOrderWithParentsAndPropertiesInFileOrder)
{
    TempDir dir;
    DtmWriter writer = WriterWithTables();
    writer.AddTree(SampleScreen());
    OpenDatabase db(dir, writer);

    ObjectList list;
    list.push_back(std::make_unique<sMenu>());  // trees are appended
    ASSERT_TRUE(LoadObjectTree("S", list));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"", "S", "A", "A1", "A2", "A21", "B"}));
    sObject* s = list[1].get();
    // The root has no parent, although another object already stands before it in the list.
    EXPECT_EQ(s->Parent(), nullptr);
    EXPECT_EQ(list[2]->Parent(), s);
    EXPECT_EQ(list[3]->Parent(), list[2].get());
    EXPECT_EQ(list[5]->Parent(), list[4].get());
    // After going down two levels to A21 the reader must come back up to S for B.
    EXPECT_EQ(list[6]->Parent(), s);
    for (size_t i = 1; i < list.size(); ++i) {
        EXPECT_EQ(list[i]->OwnerList(), &list);
        EXPECT_TRUE(list[i]->IsVisible());
    }
    EXPECT_EQ(list[5]->kind, 5);
    EXPECT_EQ(list[5]->subtype, 1);

    const auto& properties = list[2]->properties;
    ASSERT_EQ(properties.size(), 4u);
    EXPECT_EQ(properties[0].value, "1");
    EXPECT_EQ(properties[2].value, "2");
    EXPECT_EQ(list[2]->x, 2);  // the last of a repeated key wins
    // The two ways of reading differ on a repeated key: this lookup stops at the first match,
    // while the field x above ends up with the last value.
    EXPECT_EQ(GetPropertyValue("_strNote", list[2].get()), "first");
    EXPECT_EQ(GetPropertyValue("_strMissing", list[2].get()), "");
    EXPECT_EQ(FindObjectByName("A21", list), list[5].get());
    EXPECT_EQ(FindObjectByName("a21", list), nullptr);

    // Unknown and differently cased names change nothing.
    EXPECT_FALSE(LoadObjectTree("s", list));
    EXPECT_FALSE(LoadObjectTree("Missing", list));
    // Seven is the object put in by hand plus the six of the tree, so the failed loads added
    // nothing.
    EXPECT_EQ(list.size(), 7u);
    DestroyObjectList(list);
    EXPECT_TRUE(list.empty());
}

TEST(DtmDatabase, ConfigurationTreeYieldsOneMainObject)
{
    TempDir dir;
    DtmWriter writer = WriterWithTables();
    // The node has a name and a subtype of 7 so that the checks at the end can show that neither
    // reaches the sMain object.
    DtmNode quoril{"Quoril", 0, 7,
                   {{"_strNameGame", "Cat"}, {"_strCompany", "Maker"}, {"_strVersion", "1.2"},
                    {"_intXResolution", "800"}, {"_intYResolution", "600"}}, {}};
    quoril.children.push_back(DtmNode{"Ignored", 3, 0, {}, {}});
    writer.AddTree(quoril);
    OpenDatabase db(dir, writer);

    ObjectList list;
    ASSERT_TRUE(LoadObjectTree("Quoril", list));
    // The child named Ignored must not become a second object.
    ASSERT_EQ(list.size(), 1u);
    auto* main = dynamic_cast<sMain*>(list[0].get());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->xResolution, 800);
    EXPECT_EQ(main->yResolution, 600);
    EXPECT_EQ(main->gameName, "Cat");
    EXPECT_EQ(main->version, "1.2");
    EXPECT_EQ(main->company, "Maker");
    EXPECT_EQ(main->name, "");
    EXPECT_EQ(main->subtype, 0);
}

TEST(DtmDatabase, ConfigurationTreeChildrenAreNeverRead)
{
    // The configuration tree counts one child but its stored bytes end with
    // its properties: the child's 36-byte record is cut from its directory
    // size.
    TempDir dir;
    DtmWriter writer = WriterWithTables();
    DtmNode quoril{"Quoril", 0, 0, {{"_intXResolution", "640"}}, {}};
    quoril.children.push_back(DtmNode{"Gone", 3, 0, {}, {}});
    writer.AddTree(quoril);
    DataGen::Bytes bytes;
    std::string error;
    ASSERT_TRUE(writer.Write(bytes, &error)) << error;
    // The size follows the entry's 24-byte name and 4-byte offset, which puts it at byte 64.
    const size_t sizeField = 36 + 24 + 4;  // the first directory entry's size
    // Only the low byte is changed, with no borrow from the next one. That works because the tree
    // is two 36-byte records and one short property: more than 72 bytes and less than 256.
    bytes[sizeField] = uint8_t(bytes[sizeField] - 36);
    dir.Write("ui.dtm", std::string(bytes.begin(), bytes.end()));
    // The changed bytes cannot go through the OpenDatabase helper, which takes a writer, so this
    // test opens the file itself and closes it at the end.
    ASSERT_TRUE(OpenResourceDatabase(dir.File("ui.dtm"))) << GetResourceDatabaseError();

    ObjectList list;
    EXPECT_TRUE(LoadObjectTree("Quoril", list));
    ASSERT_EQ(list.size(), 1u);
    auto* main = dynamic_cast<sMain*>(list[0].get());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->xResolution, 640);
    CloseResourceDatabase();
}

TEST(DtmDatabase, TablesCarryFieldsAnEntryDoesNotNameAndFindTheFirstKey)
{
    TempDir dir;
    DtmWriter writer;
    // The reader keeps the previous entry's values for fields an entry leaves out: the second
    // entry names no column and gets 3 from here, the third names no row and gets 5 from the
    // second.
    writer.AddImage({{"key", "a"}, {"path", "a.png"}, {"preload", "0"}, {"column", "3"}, {"row", "2"}});
    writer.AddImage({{"key", "b"}, {"path", "b.png"}, {"preload", "yes"}, {"row", "5"}, {"note", "x"}});
    // The note properties are filler that keeps each entry at five properties. The repeated key a
    // still gets its own place in the table.
    writer.AddImage({{"key", "a"}, {"path", "dup.png"}, {"preload", ""}, {"note", "y"}, {"note", "z"}});
    writer.AddText("greeting", "Hello");
    writer.AddText("greeting", "Other");
    writer.AddTree(DtmNode{"S", 1, 0, {}, {}});
    OpenDatabase db(dir, writer);

    std::vector<DtmImageEntry> images = GetDtmImageTable();
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].column, 3);
    EXPECT_FALSE(images[0].preload);
    EXPECT_EQ(images[1].column, 3);  // carried over from entry 1
    EXPECT_EQ(images[1].row, 5);
    EXPECT_TRUE(images[1].preload);
    EXPECT_EQ(images[2].path, "dup.png");
    EXPECT_EQ(images[2].row, 5);
    EXPECT_TRUE(images[2].preload);  // an empty value preloads
    // Of two texts with the same key the lookup returns the first; a missing key gives an empty
    // string, not an error.
    EXPECT_EQ(GetDtmText("greeting"), "Hello");
    EXPECT_EQ(GetDtmText("missing"), "");
    EXPECT_EQ(GetDtmTreeNames(), (std::vector<std::string>{"S"}));
}

TEST(DtmDatabase, NamesUseAllTwentyFourBytesWhenUnterminated)
{
    TempDir dir;
    DtmWriter writer = WriterWithTables();
    // 23 characters are the longest name that still leaves room for a terminator in the 24-byte
    // field.
    const std::string name23(23, 'n');
    writer.AddTree(DtmNode{name23, 1, 0, {}, {DtmNode{"child", 3, 0, {}, {}}}});
    OpenDatabase db(dir, writer);
    ObjectList list;
    ASSERT_TRUE(LoadObjectTree(name23, list));
    EXPECT_EQ(list[0]->name, name23);

    // The same file with the 24th byte of the directory name and of the
    // root's name filled in: neither has a terminator any more.
    std::string bytes = ReadAll(dir, "ui.dtm");
    // The directory name starts at byte 36 and the root's name at 68. Different letters tell the
    // two apart: X has to be part of the name asked for, and Y shows up in the loaded object's
    // name.
    bytes[36 + 23] = 'X';
    bytes[68 + 23] = 'Y';
    dir.Write("cut.dtm", bytes);
    ASSERT_TRUE(OpenResourceDatabase(dir.File("cut.dtm")));
    ObjectList unterminated;
    EXPECT_FALSE(LoadObjectTree(name23, unterminated));
    ASSERT_TRUE(LoadObjectTree(name23 + "X", unterminated));
    EXPECT_EQ(unterminated[0]->name, name23 + "Y");
}

TEST(DtmDatabase, RecordsOfUnknownKindAreSkippedWithTheirChildren)
{
    TempDir dir;
    DtmWriter writer = WriterWithTables();
    // Kind 9 is unknown, so X goes together with XChild. Kind 0 makes an sMain as the root of a
    // tree, but below another root it is dropped too.
    DtmNode unknown{"X", 9, 0, {}, {DtmNode{"XChild", 3, 0, {}, {}}}};
    DtmNode nestedMain{"M", 0, 0, {}, {}};
    // Z stands last on purpose: it is only found if the reader steps over exactly the bytes of the
    // skipped records before it.
    writer.AddTree(DtmNode{"S", 1, 0, {}, {unknown, nestedMain, DtmNode{"Z", 6, 5, {}, {}}}});
    writer.AddTree(DtmNode{"Bad", 42, 0, {}, {DtmNode{"Lost", 3, 0, {}, {}}}});
    OpenDatabase db(dir, writer);

    ObjectList list;
    ASSERT_TRUE(LoadObjectTree("S", list));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"S", "Z"}));
    EXPECT_NE(dynamic_cast<sUnkn*>(list[1].get()), nullptr);  // kind 6 subtype 5
    // An unknown kind at the root leaves nothing to load, so the whole call fails and Lost is not
    // added either.
    EXPECT_FALSE(LoadObjectTree("Bad", list));
    EXPECT_EQ(list.size(), 2u);
}

TEST(DtmDatabase, OpenFailsCleanlyOnEveryCutOfTheFile)
{
    TempDir dir;
    DtmWriter writer;
    writer.AddImage(ImageEntry("k", "k.png", "0", 1));
    writer.AddText("t", "x");
    writer.AddTree(SampleScreen());
    OpenDatabase db(dir, writer);
    const std::string whole = ReadAll(dir, "ui.dtm");
    // Each length from 0 to one byte short of the whole file is tried, so losing even the last
    // byte must be noticed at the open.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        dir.Write("cut.dtm", whole.substr(0, cut));
        EXPECT_FALSE(OpenResourceDatabase(dir.File("cut.dtm"))) << cut;
        EXPECT_FALSE(GetResourceDatabaseError().empty()) << cut;
        // A failed open also drops the database that was open before: on the first pass S was
        // still there to be loaded.
        EXPECT_TRUE(GetDtmTreeNames().empty()) << cut;
        ObjectList list;
        EXPECT_FALSE(LoadObjectTree("S", list));
    }
    EXPECT_FALSE(OpenResourceDatabase(dir.File("missing.dtm")));
    // The whole file opens again after all the failures, so they leave nothing behind that blocks
    // a later open.
    EXPECT_TRUE(OpenResourceDatabase(db.path)) << GetResourceDatabaseError();
}

TEST(DtmDatabase, ShortOrCorruptTreesFailWithTheListUnchanged)
{
    TempDir dir;
    DtmWriter writer = WriterWithTables();
    writer.AddTree(SampleScreen());
    OpenDatabase db(dir, writer);
    const std::string whole = ReadAll(dir, "ui.dtm");
    // The size is stored low byte first, and two bytes are enough for this small tree. The casts
    // to uint8_t keep a byte above 127 from turning negative where char is signed.
    const uint32_t treeSize = uint32_t(uint8_t(whole[64])) | uint32_t(uint8_t(whole[65])) << 8;

    // Overwrites bytes in a fresh copy, so the file keeps its length and each case has just one
    // kind of damage.
    auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        std::string copy = whole;
        for (uint8_t b : bytes)
            copy[at++] = char(b);
        return copy;
    };
    std::vector<std::pair<std::string, std::string>> files;
    // Every size short of the whole tree.
    for (uint32_t size = 0; size < treeSize; ++size)
        files.push_back({"size " + std::to_string(size),
                         patched(64, {uint8_t(size), uint8_t(size >> 8), 0, 0})});
    // The root's counts: 65535 properties, 65535 children.
    files.push_back({"property count", patched(68 + 32, {0xFF, 0xFF})});
    // S has two children, so the tree's bytes run out long before 65535 of them are read.
    files.push_back({"child count", patched(68 + 34, {0xFF, 0xFF})});
    // The first child's first property name runs past the tree.
    files.push_back({"name length", patched(68 + 36 + 36, {0xFF, 0xFF})});
    // The tree lies beyond the end of the file.
    files.push_back({"offset", patched(60, {0xFF, 0xFF, 0xFF, 0x7F})});
    // Added in 32 bits, offset 68 and this size would wrap round to 67, which lies inside the
    // file; the bounds check must not be fooled by that.
    files.push_back({"size", patched(64, {0xFF, 0xFF, 0xFF, 0xFF})});

    for (const auto& [what, bytes] : files) {
        dir.Write("bad.dtm", bytes);
        // The open does not look inside the trees, so the damage only shows when the tree is
        // loaded.
        ASSERT_TRUE(OpenResourceDatabase(dir.File("bad.dtm"))) << what;
        ObjectList list;
        // With one object already in the list, the check shows both that it survives and that
        // objects read before the fault are taken out again.
        list.push_back(std::make_unique<sMenu>());
        EXPECT_FALSE(LoadObjectTree("S", list)) << what;
        EXPECT_EQ(list.size(), 1u) << what;
    }
}

TEST(DtmDatabase, CorruptHeadersAndTablesFailTheOpen)
{
    TempDir dir;
    DtmWriter writer = WriterWithTables();
    writer.AddTree(DtmNode{"S", 1, 0, {}, {}});
    OpenDatabase db(dir, writer);
    const std::string whole = ReadAll(dir, "ui.dtm");
    auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        std::string copy = whole;
        for (uint8_t b : bytes)
            copy[at++] = char(b);
        return copy;
    };
    // Header fields: directory offset at 12, entry count at 16, image block offset at 20 and size
    // at 24, text block size at 32. The directory offset 0xFFFFFFF0 plus one 32-byte entry would
    // wrap to 16 in 32 bits. A text size of 35 is one byte less than the block's header. The last
    // two cases take the block's offset from its low byte alone, so the sample file must stay
    // small.
    const std::pair<const char*, std::string> cases[] = {
        {"directory count 0", patched(16, {0, 0, 0, 0})},
        {"directory count huge", patched(16, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"directory offset", patched(12, {0xF0, 0xFF, 0xFF, 0xFF})},
        {"image table empty", patched(24, {0, 0, 0, 0})},
        {"image table past the end", patched(24, {0xFF, 0xFF, 0, 0})},
        {"text table empty", patched(32, {0, 0, 0, 0})},
        {"text table shorter than its header", patched(32, {35, 0, 0, 0})},
        {"image entries beyond the block", patched(whole[20] + 34, {0xFF, 0xFF})},
        {"image entry properties beyond the block", patched(whole[20] + 32, {0xFF, 0xFF})},
    };
    for (const auto& [what, bytes] : cases) {
        dir.Write("bad.dtm", bytes);
        EXPECT_FALSE(OpenResourceDatabase(dir.File("bad.dtm"))) << what;
        // The message has to name the file that failed.
        EXPECT_NE(GetResourceDatabaseError().find("bad.dtm"), std::string::npos) << what;
    }
}

TEST(DtmDatabase, DeeplyNestedTreesAreRefused)
{
    TempDir dir;
    auto nested = [](int depth) {
        DtmNode node{"leaf", 3, 0, {}, {}};
        // Each pass wraps the tree so far in a new parent, so a depth of 60 gives 61 objects in
        // one chain.
        for (int i = 0; i < depth; ++i)
            node = DtmNode{"level" + std::to_string(i), 3, 0, {}, {node}};
        node.kind = 1;
        return node;
    };
    DtmWriter writer = WriterWithTables();
    DtmNode deep = nested(200), fine = nested(60);
    // The lookup goes by the root's name, so the outermost node is renamed from its level name.
    deep.name = "Deep";
    fine.name = "Fine";
    writer.AddTree(deep);
    writer.AddTree(fine);
    OpenDatabase db(dir, writer);
    ObjectList list;
    // The open accepts the file and only this load is refused. The test sets no exact limit: 61
    // levels must load and 201 must not.
    EXPECT_FALSE(LoadObjectTree("Deep", list));
    EXPECT_TRUE(list.empty());
    ASSERT_TRUE(LoadObjectTree("Fine", list));
    EXPECT_EQ(list.size(), 61u);
}

TEST(DtmDatabase, ImagesLoadOnFirstUseAndStayWhileUsed)
{
    TempDir dir;
    RecordingHost host;
    auto red = [](int, int) { return 0xFFFF0000u; };
    DtmWriter writer;
    writer.AddImage(ImageEntry("strip", UiTest::WritePng(dir, "strip.png", 12, 4, red), "0", 3));
    writer.AddImage(ImageEntry("kept", UiTest::WritePng(dir, "kept.png", 2, 2, red), "1", 1));
    writer.AddImage(ImageEntry("dots", UiTest::WritePng(dir, "two.dots.png", 2, 2, red), "0", 1));
    writer.AddImage(ImageEntry("gone", dir.File("gone.png"), "0", 1));
    writer.AddImage(ImageEntry("gone2", dir.File("gone2.png"), "1", 1));
    writer.AddImage(ImageEntry("bare", dir.File("noext"), "0", 0));
    writer.AddText("t", "x");
    writer.AddTree(DtmNode{"S", 1, 0, {}, {}});
    OpenDatabase db(dir, writer);

    Orvo::Image* strip = GetDtmImage("strip");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->width, 12);
    EXPECT_EQ(strip->celColumns, 3);
    EXPECT_EQ(strip->celRows, 1);
    // The second lookup returns the same image without another load, but counts as a second user,
    // so two releases are needed before the image goes.
    EXPECT_EQ(GetDtmImage("strip"), strip);
    EXPECT_EQ(host.loads.size(), 1u);
    ReleaseDtmImage("strip");
    EXPECT_EQ(GetDtmImageTable()[0].image, strip);  // one user left
    ReleaseDtmImage("strip");
    EXPECT_EQ(GetDtmImageTable()[0].image, nullptr);
    ReleaseDtmImage("strip");  // nothing left to release

    // A path with two dots loses only its extension (what the image library
    // then makes of the rest is its own affair).
    GetDtmImage("dots");
    EXPECT_EQ(host.loads.back(), dir.File("two.dots"));
    // The lookup of dots may have left a message, and the comparison below expects an exact list.
    host.messages.clear();
    // A missing file is reported at every lookup; a path without a dot is
    // loaded by its whole name; an unknown key is quietly null.
    EXPECT_EQ(GetDtmImage("gone"), nullptr);
    EXPECT_EQ(GetDtmImage("gone"), nullptr);
    EXPECT_EQ(GetDtmImage("bare"), nullptr);
    EXPECT_EQ(host.loads.back(), dir.File("noext"));
    EXPECT_EQ(GetDtmImage("unknown"), nullptr);
    const std::string notFound = "Not Found Item!";
    EXPECT_EQ(host.messages, (std::vector<std::string>{dir.File("gone.png") + "|" + notFound,
                                                        dir.File("gone.png") + "|" + notFound,
                                                        dir.File("noext") + "|" + notFound}));

    // Preloading loads the flagged entries and reports the missing one;
    // preloaded images outlive their users.
    host.messages.clear();
    // The file of gone is missing too, but its entry is not flagged, so only gone2 is reported.
    PreloadDtmImages();
    EXPECT_EQ(host.messages,
              (std::vector<std::string>{"Error|gone2 - resource\n " + dir.File("gone2.png") + " - not found"}));
    Orvo::Image* kept = GetDtmImageTable()[1].image;
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(GetDtmImage("kept"), kept);
    // Two releases against one lookup: even one too many must not free a preloaded image.
    ReleaseDtmImage("kept");
    ReleaseDtmImage("kept");
    EXPECT_EQ(GetDtmImageTable()[1].image, kept);

    // Closing frees the preloaded images as well, which no release does.
    CloseResourceDatabase();
    for (const DtmImageEntry& entry : GetDtmImageTable())
        EXPECT_EQ(entry.image, nullptr);
}

TEST(DtmDatabase, AnImageSharedByTwoListsStaysUntilBothAreGone)
{
    TempDir dir;
    DtmWriter writer;
    writer.AddImage(ImageEntry("button", UiTest::WritePng(dir, "b.png", 8, 8, [](int, int) { return ~0u; }), "0", 1));
    writer.AddText("t", "x");
    DtmNode screen{"Screen", 1, 0, {}, {DtmNode{"Ok", 5, 0, {{"_keyImg", "button"}}, {}}}};
    // The image key is given twice, and each mention counts as a user: two here and one on the
    // screen make the 3 below.
    DtmNode dialog{"Dialog", 2, 0, {}, {DtmNode{"Ok", 5, 0, {{"_keyImg", "button"}, {"_keyImg", "button"}}, {}}}};
    writer.AddTree(screen);
    writer.AddTree(dialog);
    OpenDatabase db(dir, writer);

    ObjectList screenList, dialogList;
    ASSERT_TRUE(LoadObjectTree("Screen", screenList));
    ASSERT_TRUE(LoadObjectTree("Dialog", dialogList));
    Orvo::Image* image = GetDtmImageTable()[0].image;
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(GetDtmImageTable()[0].users, 3);
    // This must give back both of the dialog's uses. With only one returned, the count would stay
    // above 0 after the second list is gone and the image would never be freed.
    DestroyObjectList(dialogList);
    EXPECT_EQ(GetDtmImageTable()[0].image, image);
    DestroyObjectList(screenList);
    EXPECT_EQ(GetDtmImageTable()[0].image, nullptr);
}

TEST(DtmDatabase, TwoThreadsShareTheImageTable)
{
    TempDir dir;
    DtmWriter writer;
    // Odd entries are flagged for preloading and even ones are not, so both ways of keeping an
    // image are tried at once.
    for (int i = 0; i < 8; ++i) {
        std::string name = "i" + std::to_string(i) + ".png";
        writer.AddImage(ImageEntry("k" + std::to_string(i),
                                   UiTest::WritePng(dir, name, 4, 4, [i](int x, int) { return 0xFF000000u | uint32_t(i * 16 + x); }),
                                   i % 2 ? "1" : "0", 1));
    }
    writer.AddText("t", "x");
    writer.AddTree(DtmNode{"S", 1, 0, {}, {}});
    OpenDatabase db(dir, writer);

    // The loading thread preloads and looks images up while the main
    // thread takes and gives back the same ones.
    std::thread loader([] {
        // This thread never releases what it looks up: its 50 rounds leave 50 users on each even
        // entry.
        PreloadDtmImages();
        for (int round = 0; round < 50; ++round)
            for (int i = 0; i < 8; i += 2)
                EXPECT_NE(GetDtmImage("k" + std::to_string(i)), nullptr);
    });
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 8; ++i) {
            const std::string key = "k" + std::to_string(i);
            // Until the release below, this thread's own use keeps the image alive, whatever the
            // loader is doing.
            Orvo::Image* image = GetDtmImage(key);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->width, 4);
            ReleaseDtmImage(key);
        }
    }
    // The final counts are only settled once the loader has finished.
    loader.join();
    for (const DtmImageEntry& entry : GetDtmImageTable()) {
        EXPECT_NE(entry.image, nullptr) << entry.key;  // preloaded, or still used by the loader
        // The main thread's lookups and releases cancel out, so odd entries end at 0 users and
        // even ones at the loader's 50.
        EXPECT_EQ(entry.users, entry.preload ? 0 : 50) << entry.key;
    }
}
