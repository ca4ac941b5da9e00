/*
 * Checks how PakInterface resolves names, reads entries, lists folders and rejects bad archives,
 * using archives assembled in memory by PakBytes and MakePak. A test writes those bytes into a
 * TempDir, mounts the file, then reads entries through handles or walks a search. Where relative
 * paths matter, a WorkingFolder is set up before mounting, since the mounted name is relative to
 * the current folder. The tests that mount archives build their own PakInterface, except the last
 * one, which goes through the shared gPakInterface and the PakFile calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "framework/resources/pak_interface.hpp"
#include "platform/files/files.hpp"
#include "tests/framework/resources/pak_test_util.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/working_folder.hpp"

using TestSupport::TempDir;
using TestSupport::WorkingFolder;

namespace {

// Reads from the handle's current position, not from the start. The element size of 1 makes the
// return value a byte count, so a short last block is kept whole and 0 ends the loop.
std::string ReadAll(PakInterface& pak, PakFileHandle* h)
{
    std::string out;
    char buf[64];
    size_t n;
    while ((n = pak.Read(buf, 1, sizeof(buf), h)) > 0)
        out.append(buf, n);
    return out;
}

// The marker text keeps a failed open distinct from an empty entry, which gives "".
std::string ReadEntry(PakInterface& pak, const std::string& name)
{
    PakFileHandle* h = pak.Open(name, "rb");
    if (h == nullptr)
        return "<missing>";
    std::string out = ReadAll(pak, h);
    pak.Close(h);
    return out;
}

}  // namespace

// Expected results of the key that lookups compare: upper case, single backslashes, and ".."
// removing the part before it. A "." part is kept. A ".." at the very start stays, but in
// "a/../../b" the first ".." removes "a" and the second is dropped, leaving "B".
TEST(PakPath, NormalisesSeparatorsDotsAndCase)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a/b//c", "A\\B\\C"},
        {"data\\x\\..\\y.png", "DATA\\Y.PNG"},
        {"data/./x.png", "DATA\\.\\X.PNG"},
        {"../x", "..\\X"},
        {"a/../../b", "B"},
        {"Data\\Images\\Foo.png", "DATA\\IMAGES\\FOO.PNG"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_TRUE(NormalizePakPath(c.in, &out));
        EXPECT_EQ(out, c.out) << c.in;
    }
    std::string out;
    // The length limit lies between these two: 259 characters pass and 260 fail.
    EXPECT_TRUE(NormalizePakPath(std::string(259, 'a'), &out));
    EXPECT_FALSE(NormalizePakPath(std::string(260, 'a'), &out));
}

TEST(PakInterface, ThreeSpellingsOpenOneEntryAndWriteModesGoToDisk)
{
    TempDir dir;
    dir.Write("main.pak", MakePak({{"data\\images\\Foo.png", "pixels"}}));
    // The folder has to exist on disk for the "w" open below; the archive's entry names create no
    // folders there.
    ASSERT_TRUE(Platform::CreateDirectories(dir.File("data/images")));
    WorkingFolder cwd(dir.Path());
    PakInterface pak;
    ASSERT_TRUE(pak.MountPakFile("main.pak"));
    EXPECT_EQ(ReadEntry(pak, "data/images/Foo.png"), "pixels");
    EXPECT_EQ(ReadEntry(pak, "DATA\\IMAGES\\FOO.PNG"), "pixels");
    // An absolute path below the current folder finds the same entry as the relative one, so this
    // line depends on the WorkingFolder above.
    EXPECT_EQ(ReadEntry(pak, dir.Path() + "/data/images/Foo.png"), "pixels");
    EXPECT_EQ(ReadEntry(pak, "data//images/x/../foo.PNG"), "pixels");

    // "w" creates a disk file; the pak entry stays as it was.
    PakFileHandle* w = pak.Open("data/images/Foo.png", "w");
    ASSERT_NE(w, nullptr);
    // A null record marks a handle on a disk file; a handle on a pak entry has its record set.
    EXPECT_EQ(w->record, nullptr);
    pak.Close(w);
    EXPECT_TRUE(Platform::FileExists(dir.File("data/images/Foo.png")));
    // The disk now holds an empty file of the same name, so getting "pixels" and not "" shows that
    // the archive is asked before the disk.
    EXPECT_EQ(ReadEntry(pak, "data/images/Foo.png"), "pixels");
    // Read modes reach the archive whatever their letter case and with either a "b" or a "t"
    // suffix.
    for (const char* mode : {"r", "RB", "rt"}) {
        PakFileHandle* h = pak.Open("data/images/foo.png", mode);
        ASSERT_NE(h, nullptr);
        EXPECT_NE(h->record, nullptr) << mode;
        pak.Close(h);
    }
}

// Lookups turn "/" into a backslash, but the name stored in the archive is not converted. An entry
// stored as "data/slash.txt" therefore matches neither spelling, while its neighbour stays
// readable.
TEST(PakInterface, ForwardSlashNamesAndOverlongNamesAreNotFound)
{
    TempDir dir;
    // 300 characters exceed the 259 that path normalising accepts, so the open has to fail instead
    // of using a cut name.
    std::string longName(300, 'x');
    dir.Write("a.pak", MakePak({{"data/slash.txt", "s"}, {"ok.txt", "k"}}));
    PakInterface pak;
    ASSERT_TRUE(pak.MountPakFile(dir.File("a.pak")));
    EXPECT_EQ(pak.Open("data/slash.txt", "rb"), nullptr);
    EXPECT_EQ(pak.Open("data\\slash.txt", "rb"), nullptr);
    EXPECT_EQ(pak.Open(longName, "rb"), nullptr);
    EXPECT_EQ(ReadEntry(pak, "OK.TXT"), "k");
}

// Names that normalise alike share one slot, and the one registered last takes it: "A.TXT"
// replaces "a.txt" inside one.pak, and "b.TXT" from two.pak replaces the earlier "b.txt". Entries
// that the second archive does not name are left as they were.
TEST(PakInterface, LaterEntriesWinWithinAndAcrossArchives)
{
    TempDir dir;
    dir.Write("one.pak", MakePak({{"a.txt", "first"}, {"A.TXT", "second"}, {"b.txt", "b1"}}));
    dir.Write("two.pak", MakePak({{"b.TXT", "b2"}}));
    WorkingFolder cwd(dir.Path());
    PakInterface pak;
    ASSERT_TRUE(pak.MountPakFile(dir.File("one.pak")));
    EXPECT_EQ(ReadEntry(pak, "a.txt"), "second");
    EXPECT_EQ(ReadEntry(pak, "b.txt"), "b1");
    ASSERT_TRUE(pak.MountPakFile(dir.File("two.pak")));
    EXPECT_EQ(ReadEntry(pak, "b.txt"), "b2");
    EXPECT_EQ(ReadEntry(pak, "a.txt"), "second");
    // The archive reads itself, unscrambled, under the path it was mounted by.
    ASSERT_TRUE(pak.MountPakFile("two.pak"));
    PakFileHandle* self = pak.Open("Two.Pak", "rb");
    ASSERT_NE(self, nullptr);
    uint8_t magic[4];
    // Read counts elements, so one element of 4 bytes gives 1, not 4.
    ASSERT_EQ(pak.Read(magic, 4, 1, self), 1u);
    // The magic 0xBAC04AC0 is stored low byte first, so 0xC0 leads and 0xBA comes fourth. On disk
    // both are XORed with kPakScrambleByte, so these values also show that Read undoes the
    // scrambling.
    EXPECT_EQ(magic[0], 0xC0);
    EXPECT_EQ(magic[3], 0xBA);
    pak.Close(self);
}

TEST(PakInterface, SeekTellAndReadStayInsideTheEntry)
{
    TempDir dir;
    // "ten" is followed directly by "NEIGHBOUR" in the file, so a read that ran past its end would
    // bring in visible foreign bytes.
    dir.Write("s.pak", MakePak({{"four", "abcd"}, {"ten", "0123456789"}, {"next", "NEIGHBOUR"}}));
    PakInterface pak;
    ASSERT_TRUE(pak.MountPakFile(dir.File("s.pak")));

    PakFileHandle* h = pak.Open("four", "rb");
    ASSERT_NE(h, nullptr);
    // The rows run in order on one handle, so SEEK_CUR rows start from the previous result: 2,
    // then +1 gives 3, +100 is clamped to the size 4, and -2 gives 2. The last row uses an origin
    // that is none of the SEEK_ values: the position stays at 2 and Seek still returns 0.
    struct Case {
        long offset;
        int origin;
        long expected;
    } cases[] = {
        {0, SEEK_END, 4}, {-5, SEEK_SET, 0}, {-10, SEEK_END, 0}, {-1, SEEK_END, 3}, {2, SEEK_SET, 2},
        {1, SEEK_CUR, 3}, {100, SEEK_CUR, 4}, {-2, SEEK_CUR, 2}, {7, 9, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pak.Seek(h, c.offset, c.origin), 0);
        EXPECT_EQ(pak.Tell(h), c.expected) << c.offset << " from " << c.origin;
    }
    pak.Close(h);

    h = pak.Open("ten", "rb");
    char buf[16] = {};
    // 4 x 3 asks for 12 bytes, but 10 remain. All 10 are copied and the position moves to the end,
    // although 10 / 4 reports just 2 elements.
    EXPECT_EQ(pak.Read(buf, 4, 3, h), 2u);  // 10 bytes copied, 2 whole elements
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_EQ(buf[10], 0);
    EXPECT_TRUE(pak.AtEnd(h));
    EXPECT_EQ(pak.Read(buf, 1, 1, h), 0u);
    EXPECT_EQ(pak.GetChar(h), -1);
    // A size x count that overflows reads what is left, never more.
    pak.Seek(h, 6, SEEK_SET);
    // The four bytes left are less than one element, so the result is 0, yet they are consumed and
    // Tell gives 10.
    EXPECT_EQ(pak.Read(buf, SIZE_MAX / 2, 4, h), 0u);
    EXPECT_EQ(pak.Tell(h), 10);
    pak.Seek(h, 6, SEEK_SET);
    EXPECT_EQ(pak.Read(buf, 1, SIZE_MAX, h), 4u);
    EXPECT_EQ(std::string(buf, 4), "6789");
    // An element size of 0 has to be handled apart, since a count of whole elements cannot be
    // found by dividing by it.
    EXPECT_EQ(pak.Read(buf, 0, 5, h), 0u);
    pak.Close(h);
}

// GetChar and GetLine skip '\r', so "\r\n" arrives as "\n", while the block Read returns the
// stored bytes unchanged.
TEST(PakInterface, CarriageReturnsAreDroppedByCharacterAndLineReads)
{
    TempDir dir;
    dir.Write("c.pak", MakePak({{"crlf", "a\r\nb"}}));
    PakInterface pak;
    ASSERT_TRUE(pak.MountPakFile(dir.File("c.pak")));
    PakFileHandle* h = pak.Open("crlf", "r");
    EXPECT_EQ(pak.GetChar(h), 'a');
    EXPECT_EQ(pak.GetChar(h), '\n');
    EXPECT_EQ(pak.GetChar(h), 'b');
    EXPECT_EQ(pak.GetChar(h), -1);
    // Pushing back steps the position back; the pushed character is not kept.
    EXPECT_EQ(pak.UngetChar('z', h), 'z');
    // The position went from 4 back to 3, so the stored 'b' is read again and not the 'z' passed
    // in.
    EXPECT_EQ(pak.GetChar(h), 'b');

    pak.Seek(h, 0, SEEK_SET);
    char line[8];
    // GetLine keeps the newline in the buffer. A last line without one is still returned, and null
    // comes only when nothing is left to read.
    ASSERT_NE(pak.GetLine(line, sizeof(line), h), nullptr);
    EXPECT_STREQ(line, "a\n");
    ASSERT_NE(pak.GetLine(line, sizeof(line), h), nullptr);
    EXPECT_STREQ(line, "b");
    EXPECT_EQ(pak.GetLine(line, sizeof(line), h), nullptr);

    pak.Seek(h, 0, SEEK_SET);
    EXPECT_EQ(ReadAll(pak, h), std::string("a\r\nb"));
    pak.Close(h);
}

// Each case breaks one rule of the layout. "hello" has 5 bytes against a declared size of 6, and
// the name length of 200 has 4 bytes behind it. The two sizes of 0x80000000 add up to 2^32, which
// would wrap to 0 in 32-bit arithmetic and look as if it fitted.
TEST(PakInterface, DamagedArchivesAreRejectedAndRegisterNothing)
{
    TempDir dir;
    const std::string good = MakePak({{"data\\only.txt", "hello"}, {"data\\two.txt", "world"}});
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"wrong magic", PakBytes().Header(0xBAC04AC1).Record("data\\only.txt", 1).End().Text("x").File()},
        {"wrong version", PakBytes().Header(0xBAC04AC0, 1).Record("data\\only.txt", 1).End().Text("x").File()},
        {"table never ends", PakBytes().Header().Record("data\\only.txt", 0).File()},
        {"entry beyond the end", PakBytes().Header().Record("data\\only.txt", 6).End().Text("hello").File()},
        {"huge entry", PakBytes().Header().Record("data\\only.txt", 0xFFFFFFFF).End().Text("x").File()},
        {"sizes add up beyond the end",
         PakBytes().Header().Record("data\\only.txt", 0x80000000).Record("b", 0x80000000).End().File()},
        {"name beyond the end", PakBytes().Header().U8(0).U8(200).Text("data").File()},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        dir.Write("bad.pak", c.bytes);
        PakInterface pak;
        EXPECT_FALSE(pak.MountPakFile(dir.File("bad.pak"))) << c.what;
        // The count includes the record an archive gets for itself, so 0 means that a failed mount
        // leaves neither that record nor entries parsed before the damage.
        EXPECT_EQ(pak.RecordCount(), 0u) << c.what;
        EXPECT_EQ(pak.Open("data\\only.txt", "rb"), nullptr) << c.what;
    }
    // Every truncation of a good archive is rejected.
    for (size_t length = 0; length < good.size(); ++length) {
        dir.Write("cut.pak", good.substr(0, length));
        PakInterface pak;
        EXPECT_FALSE(pak.MountPakFile(dir.File("cut.pak"))) << length;
        EXPECT_EQ(pak.RecordCount(), 0u);
    }
    PakInterface pak;
    EXPECT_FALSE(pak.MountPakFile(dir.File("missing.pak")));
    dir.Write("cut.pak", good);
    // Mounting the whole bytes under the same file name shows that the cuts caused the failures.
    // It also shows that this interface still works after its failed mount.
    EXPECT_TRUE(pak.MountPakFile(dir.File("cut.pak")));
    EXPECT_EQ(ReadEntry(pak, "data\\two.txt"), "world");
}

TEST(PakInterface, CorruptedArchivesNeverReadOutsideTheFile)
{
    TempDir dir;
    const std::string good = MakePak({{"a", "0123"}, {"b\\c", "456789"}, {"d", ""}});
    // The fixed seed makes all 300 rounds repeatable. A flip takes its byte from seed >> 8 and its
    // bit from seed >> 4, and flips may hit the same bit and cancel out.
    uint32_t seed = 12345;
    for (int round = 0; round < 300; ++round) {
        std::string bytes = good;
        for (int flips = 0; flips < 3; ++flips) {
            seed = seed * 1103515245 + 12345;
            bytes[(seed >> 8) % bytes.size()] ^= char(1 << ((seed >> 4) % 8));
        }
        dir.Write("x.pak", bytes);
        PakInterface pak;
        // Refusing the damaged archive is a valid outcome; the rounds that matter further are
        // those where it still mounts.
        if (!pak.MountPakFile(dir.File("x.pak")))
            continue;
        PakFindData data;
        PakSearch* search = pak.FindFirst("*", &data);
        std::vector<std::string> names;
        // Only the pak half of the search: the disk half lists the test's
        // own folder.
        while (search != nullptr && !search->onDisk) {
            // The name is copied because FindNext fills the same data again.
            names.push_back(data.fileName);
            // FindNext returning false leaves the search pointer set, so without this break the
            // loop would add the last name forever.
            if (!pak.FindNext(search, &data))
                break;
        }
        pak.FindEnd(search);
        for (const std::string& name : names)
            ReadEntry(pak, name);  // bounds are checked by the sanitizer build
    }
}

TEST(PakInterface, DirectorySearchListsPakEntriesBeforeDiskFiles)
{
    TempDir dir;
    dir.Write("main.pak", PakBytes()
                              .Header()
                              .Record("data\\b.png", 3, 0x11111111, 0x01D00000)
                              .Record("data\\a.png", 2)
                              .Record("data\\sub\\c.png", 1)
                              .Record("data\\note.txt", 1)
                              .Record("other\\z.png", 1)
                              .End()
                              .Text("bbbaacnz")
                              .File());
    dir.Write("data/disk.png", "disk");
    WorkingFolder cwd(dir.Path());
    PakInterface pak;
    ASSERT_TRUE(pak.MountPakFile("main.pak"));

    auto list = [&](const std::string& pattern) {
        std::vector<std::string> out;
        PakFindData data;
        // Filled with junk so that the check in the loop fails if a result leaves this field
        // unwritten.
        data.fileSizeHigh = 0xABABABAB;
        PakSearch* search = pak.FindFirst(pattern, &data);
        if (search == nullptr)
            return out;
        // FindFirst already delivers the first match, so the body runs before FindNext is called.
        do {
            out.push_back(std::string(data.fileName) + ((data.attributes & kPakFindDirectory) ? "/" : ""));
            EXPECT_EQ(data.fileSizeHigh, 0u);
        } while (pak.FindNext(search, &data));
        EXPECT_TRUE(pak.FindEnd(search));
        return out;
    };
    EXPECT_EQ(list("data/*.png"), (std::vector<std::string>{"a.png", "b.png", "c.png", "disk.png"}));
    EXPECT_EQ(list("DATA\\*"), (std::vector<std::string>{"a.png", "b.png", "note.txt", "c.png", "disk.png"}));
    EXPECT_EQ(list("data\\*.*").size(), 5u);
    EXPECT_EQ(list("data\\disk.png"), (std::vector<std::string>{"disk.png"}));
    EXPECT_EQ(list("data\\a.png"), (std::vector<std::string>{}));  // no '*': disk only
    EXPECT_TRUE(list("nothing\\*").empty());

    PakFindData data;
    PakSearch* search = pak.FindFirst("data\\b*", &data);
    ASSERT_NE(search, nullptr);
    EXPECT_STREQ(data.fileName, "b.png");
    EXPECT_EQ(data.fileSizeLow, 3u);
    // A record stores a single file time; its low half is checked through the write time and its
    // high half through the creation time.
    EXPECT_EQ(data.lastWriteTime.low, 0x11111111u);
    EXPECT_EQ(data.creationTime.high, 0x01D00000u);
    EXPECT_EQ(data.attributes, 0u);
    pak.FindEnd(search);
}

TEST(PakInterface, RecordsWithoutANameAreLeftOutAndSearchesEnd)
{
    TempDir dir;
    dir.Write("x.pak", PakBytes().Header().Record("", 2).Record("a", 1).End().Text("--a").File());
    PakInterface pak;
    ASSERT_TRUE(pak.MountPakFile(dir.File("x.pak")));
    // The nameless record owns the leading "--". If its size were not added to the running offset,
    // "a" would read as "-".
    EXPECT_EQ(ReadEntry(pak, "a"), "a");  // the nameless record's bytes are skipped
    for (const char* pattern : {"*", "*.*"}) {
        PakFindData data;
        PakSearch* search = pak.FindFirst(pattern, &data);
        std::vector<std::string> names;
        // The limit of 10 turns a search that never ends into a failed count instead of a hang.
        while (search != nullptr && !search->onDisk && names.size() < 10) {
            names.push_back(data.fileName);
            if (!pak.FindNext(search, &data))
                break;
        }
        pak.FindEnd(search);
        // The archive's own record and "a"; never a nameless one, never twice.
        ASSERT_EQ(names.size(), 2u) << pattern;
        EXPECT_EQ(names[0], dir.File("x.pak"));
        EXPECT_EQ(names[1], "a");
    }
}

TEST(PakFileCalls, UseThePublishedInterfaceAndFallBackToTheDisk)
{
    ASSERT_NE(gPakInterface, nullptr);
    EXPECT_EQ(FindSharedPakInterface(), gPakInterface);
    {
        PakInterface second;  // a later interface never replaces the first
        EXPECT_EQ(FindSharedPakInterface(), gPakInterface);
    }
    TempDir dir;
    dir.Write("calls.pak", MakePak({{"pakcalls\\entry.txt", "x\r\ny"}}));
    dir.Write("Disk/File.TXT", "disk\r\n");
    // This runs after the second interface has been destroyed, so it also relies on the first one
    // still being published.
    ASSERT_TRUE(gPakInterface->MountPakFile(dir.File("calls.pak")));

    PakFileHandle* h = PakFileOpen("PakCalls/Entry.txt", "r");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(PakFileGetC(h), 'x');
    EXPECT_EQ(PakFileGetC(h), '\n');
    EXPECT_EQ(PakFileUnGetC(h, '\n'), '\n');
    // In "x\r\ny" the newline is at offset 2. Reading it skipped the '\r' and moved to 3, and the
    // push back steps one byte to 2.
    EXPECT_EQ(PakFileTell(h), 2);
    EXPECT_EQ(PakFileSeek(h, 0, SEEK_END), 0);
    EXPECT_EQ(PakFileTell(h), 4);
    EXPECT_TRUE(PakFileEof(h));
    EXPECT_EQ(PakFileClose(h), 0);

    // A disk file through the resolver (any case, either separator).
    h = PakFileOpen(dir.Path() + "\\disk\\file.txt", "rb");
    ASSERT_NE(h, nullptr);
    char buf[8] = {};
    // 8 bytes are asked for and 6 exist. The short read is what sets the end-of-file state checked
    // below, and the zeroed buffer supplies the terminator for the string comparison.
    EXPECT_EQ(PakFileRead(buf, 1, sizeof(buf), h), 6u);
    EXPECT_STREQ(buf, "disk\r\n");
    EXPECT_TRUE(PakFileEof(h));
    EXPECT_EQ(PakFileSeek(h, -2, SEEK_END), 0);
    EXPECT_EQ(PakFileTell(h), 4);
    EXPECT_EQ(PakFileClose(h), 0);

    EXPECT_EQ(PakFileOpen(dir.File("none.txt"), "rb"), nullptr);
    // The calls accept a null handle and answer with their failure values, so a caller may pass on
    // the result of a failed open.
    EXPECT_EQ(PakFileRead(buf, 1, 1, nullptr), 0u);
    EXPECT_EQ(PakFileGetC(nullptr), -1);
    EXPECT_EQ(PakFileClose(nullptr), -1);
}
