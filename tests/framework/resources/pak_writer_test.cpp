/*
 * Checks the way from a folder to an archive and back: CollectPakFolder turns files into entries,
 * BuildPakArchive turns entries into scrambled bytes, and ReadPakArchive or a mounted PakInterface
 * recovers them. ExtractPakEntries then writes entries to disk, with IsSafePakEntryName covering
 * the names it must refuse. Expected bytes come from a literal table and from PakBytes, so the
 * writer is not compared with itself.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdio>
#include <utime.h>

#include "framework/resources/pak_writer.hpp"
#include "platform/files/files.hpp"
#include "tests/framework/resources/pak_test_util.hpp"
#include "tests/support/temp_dir.hpp"

using TestSupport::TempDir;

// The table holds name, size and time for each entry but no offsets. Contents follow the 0x80 mark
// in entry order, so "hi" and "z" are adjacent and the empty "b" adds nothing between them.
TEST(PakWriter, WritesTheArchiveByteForByte)
{
    std::vector<PakWriterEntry> entries = {
        {"dir\\a.txt", {'h', 'i'}, {0x01020304, 0x05060708}},
        {"b", {}, {0, 0}},
        {"c", {'z'}, {9, 0}},
    };
    std::vector<uint8_t> out;
    ASSERT_TRUE(BuildPakArchive(entries, out));
    // Plain layout, scrambled with the archive byte at the end.
    const uint8_t plain[] = {
        0xC0, 0x4A, 0xC0, 0xBA, 0, 0, 0, 0,                                 // magic, version
        0, 9, 'd', 'i', 'r', '\\', 'a', '.', 't', 'x', 't', 2, 0, 0, 0,     // dir\a.txt, size 2
        0x04, 0x03, 0x02, 0x01, 0x08, 0x07, 0x06, 0x05,                     // its file time
        0, 1, 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                      // b, empty
        0, 1, 'c', 1, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0,                      // c, size 1
        0x80,                                                               // end of table
        'h', 'i', 'z',
    };
    // This has to stop the test on a mismatch, because the loop below indexes out by the table's
    // length.
    ASSERT_EQ(out.size(), sizeof(plain));
    for (size_t i = 0; i < sizeof(plain); ++i)
        EXPECT_EQ(out[i], plain[i] ^ kPakScrambleByte) << "byte " << i;
    EXPECT_EQ(std::string(out.begin(), out.end()),
              PakBytes().Header().Record("dir\\a.txt", 2, 0x01020304, 0x05060708).Record("b", 0).Record("c", 1, 9)
                  .End().Text("hiz").File());
}

// The name length is stored in one byte, so 255 is the longest that fits; 256 would be written as
// 0. An empty name is refused too, and a failed build leaves the output empty.
TEST(PakWriter, RejectsNamesAndSizesTheFormatCannotHold)
{
    std::vector<uint8_t> out;
    EXPECT_FALSE(BuildPakArchive({{std::string(256, 'n'), {}, {}}}, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(BuildPakArchive({{"", {}, {}}}, out));
    EXPECT_TRUE(BuildPakArchive({{std::string(255, 'n'), {}, {}}}, out));
}

TEST(PakWriter, FolderRoundTripsThroughTheArchive)
{
    TempDir dir;
    dir.Write("src/readme.txt", "top");
    // The explicit length of 5 keeps the leading zero byte, which would otherwise end the string
    // at once. The other bytes would show up any text conversion on the way.
    dir.Write("src/data/images/cat.png", std::string("\0\x01\xff\r\n", 5));
    dir.Write("src/data/empty.bin", "");
    utimbuf times{1000000000, 1000000000};
    ASSERT_EQ(utime(dir.File("src/readme.txt").c_str(), &times), 0);

    std::vector<PakWriterEntry> entries;
    ASSERT_TRUE(CollectPakFolder(dir.File("src"), entries));
    ASSERT_EQ(entries.size(), 3u);
    // The entries come back sorted by name, not in the order the files were written above, and
    // their names are relative to the folder with backslashes.
    EXPECT_EQ(entries[0].name, "data\\empty.bin");
    EXPECT_EQ(entries[1].name, "data\\images\\cat.png");
    EXPECT_EQ(entries[2].name, "readme.txt");
    // 2001-09-09 01:46:40 UTC as 100 ns ticks since 1601.
    uint64_t ticks = (1000000000ull + 11644473600ull) * 10000000ull;
    EXPECT_EQ(entries[2].fileTime.low, uint32_t(ticks));
    EXPECT_EQ(entries[2].fileTime.high, uint32_t(ticks >> 32));

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(BuildPakArchive(entries, bytes));
    dir.Write("out.pak", std::string(bytes.begin(), bytes.end()));
    PakInterface pak;
    ASSERT_TRUE(pak.MountPakFile(dir.File("out.pak")));
    for (const PakWriterEntry& entry : entries) {
        PakFileHandle* h = pak.Open(entry.name, "rb");
        ASSERT_NE(h, nullptr) << entry.name;
        // The spare byte asks for one more than the entry holds, so a read running into the next
        // entry would return too much. It also gives the empty entry a real buffer, and is dropped
        // before the comparison.
        std::vector<uint8_t> data(entry.data.size() + 1);
        EXPECT_EQ(pak.Read(data.data(), 1, data.size(), h), entry.data.size());
        data.pop_back();
        EXPECT_EQ(data, entry.data);
        pak.Close(h);
    }
    std::vector<PakWriterEntry> back;
    ASSERT_TRUE(ReadPakArchive(bytes, back));
    ASSERT_EQ(back.size(), entries.size());
    EXPECT_EQ(back[1].data, entries[1].data);
    // The last byte belongs to "top", the content of readme.txt, so that entry now reaches beyond
    // the end.
    bytes.pop_back();
    EXPECT_FALSE(ReadPakArchive(bytes, back));
}

// Names are judged part by part with either separator. A part that is empty, "." or ".." is
// refused, which covers doubled, leading and trailing separators, and so is a drive prefix. Dots
// inside a longer part, as in "..a\b..", are allowed.
TEST(PakWriter, ExtractionRefusesNamesThatLeaveTheFolder)
{
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"data\\a.png", true}, {"a", true},          {"..\\x", false}, {"data/../../x", false}, {"/etc/x", false},
        {"\\x", false},        {"c:\\x", false},     {"", false},      {"a\\\\b", false},       {"a\\.\\b", false},
        {"a\\", false},        {"..a\\b..", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSafePakEntryName(c.name), c.safe) << c.name;
}

// A backslash in a file's own name would turn into a separator in the archive, making
// "bad\name.txt" look like a file in a folder "bad". Such names are reported while the collection
// still succeeds. The odd folder is reported once, without its inner file.
TEST(PakWriter, FolderFilesWithABackslashInTheirNameAreSkippedAlone)
{
    TempDir dir;
    dir.Write("src/good.txt", "good");
    // Made without the path resolver, which would read the backslashes as
    // separators.
    ASSERT_EQ(mkdir(dir.File("src/odd\\dir").c_str(), 0700), 0);
    for (const char* name : {"src/bad\\name.txt", "src/odd\\dir/inner.txt"}) {
        FILE* file = fopen(dir.File(name).c_str(), "wb");
        ASSERT_NE(file, nullptr) << name;
        fclose(file);
    }
    std::vector<PakWriterEntry> entries;
    std::vector<std::string> skipped;
    ASSERT_TRUE(CollectPakFolder(dir.File("src"), entries, &skipped));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "good.txt");
    EXPECT_EQ(skipped, (std::vector<std::string>{"bad\\name.txt", "odd\\dir"}));
}

// The twins differ only in case and would share one file, so the first is kept and the second is
// reported. Any problem makes the result false, but the remaining entries are still written.
TEST(PakWriter, ExtractionNeverWritesTwoEntriesIntoOneFile)
{
    TempDir dir;
    const std::vector<PakWriterEntry> entries = {
        {"case\\Twin.TXT", {'o', 'n', 'e'}, {}},
        {"case\\twin.txt", {'t', 'w', 'o'}, {}},
        {"case\\other.txt", {'x'}, {}},
        {"..\\escape.txt", {'e'}, {}},
    };
    std::vector<std::string> problems;
    EXPECT_FALSE(ExtractPakEntries(entries, dir.File("out"), problems));
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("case\\twin.txt"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("..\\escape.txt"), std::string::npos) << problems[1];
    EXPECT_EQ(dir.Read("out/case/Twin.TXT"), "one");
    EXPECT_EQ(dir.Read("out/case/other.txt"), "x");
    // Following the ".." from "out" would have put the file here, beside that folder.
    EXPECT_FALSE(Platform::FileExists(dir.File("escape.txt")));
}
