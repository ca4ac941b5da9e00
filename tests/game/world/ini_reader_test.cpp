/*
 * Pins down how the INI reader matches text, what it leaves behind on failure and how it copes
 * with damaged files, along with two functions that load whole files. The string read fills the
 * caller's buffer, while IniGetInt and IniGetFloat return success and leave the number in gIniInt
 * or gIniFloat, so tests preset those globals to see whether a failed read touched them. File text
 * is cached by name, so within a test different contents get different file names.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "game/world/ini_reader.hpp"
#include "tests/support/temp_dir.hpp"

using TestSupport::TempDir;

namespace {

std::string Get(const std::string& file, const std::string& section, const std::string& key, int max = 512)
{
    std::vector<char> out(size_t(max) + 1, 'X');
    if (!IniGetString(file, section, key, out.data(), max)) {
        for (char c : out)
            EXPECT_EQ(c, 0);
        return "<none>";
    }
    return out.data();
}

// Each step skips a name and its NUL: for a, 0, 0 the walk stops at index 2 and the size is 3. An
// empty name would end the walk early and fail the size check.
std::vector<std::string> Split(const std::vector<char>& list)
{
    std::vector<std::string> names;
    size_t i = 0;
    while (i < list.size() && list[i] != 0) {
        names.emplace_back(&list[i]);
        i += names.back().size() + 1;
    }
    EXPECT_EQ(i + 1, list.size());  // one more NUL ends the list
    return names;
}

}  // namespace

TEST(IniReader, MatchesSectionsAndKeysExactly)
{
    TempDir dir;
    std::string file = dir.File("hero.ini");
    // The mixed line endings matter: a carriage return ends a value just as a newline does, so pad
    // reads as "5  " with no \r behind it.
    dir.Write("hero.ini",
              "[Hero]\r\n"
              "speed=5\r\n"
              "spaced = 7\r\n"
              "pad=5  \r\n"
              "empty=\r\n"
              "b=2\r\n"
              "chain x=y=z\n"
              "  indented=ok\n"
              "\t tabbed=ok\n"
              "tabvalue=\t 7\n"
              "[Other]\n"
              "only=1\n"
              "[ Spaced ]\n"
              "k=v\n"
              "[Hero]\n"
              "speed=99\n");
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"Hero", "speed", "5"},        // the first of two same-named sections
        {"hero", "speed", "<none>"},   // case-sensitive
        {"Hero", "spaced", "<none>"},  // blank before '=' belongs to the key
        {"Hero", "pad", "5  "},        // trailing blanks belong to the value
        {"Hero", "empty", "b=2"},      // nothing behind '=': the next line
        {"Hero", "y", "z"},            // x=y=z: y is a key of its own
        {"Hero", "indented", "ok"},
        {"Hero", "tabbed", "ok"},   // tabs are blanks before a key
        {"Hero", "tabvalue", "7"},  // and before a value
        {"Hero", "only", "<none>"},  // another section's key
        {"Other", "speed", "<none>"},
        {"Other", "only", "1"},
        {"Spaced", "k", "<none>"},  // blanks inside the brackets count
        {"Missing", "k", "<none>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(file, c.section, c.key), c.value) << c.section << "/" << c.key;

    EXPECT_TRUE(IniGetInt(file, "Hero", "speed"));
    EXPECT_EQ(gIniInt, 5);
    EXPECT_TRUE(IniGetInt(file, "Hero", "pad"));
    EXPECT_EQ(gIniInt, 5);
    gIniInt = 1234;
    EXPECT_FALSE(IniGetInt(file, "Hero", "spaced"));
    EXPECT_EQ(gIniInt, 1234);  // untouched on failure
}

TEST(IniReader, ValueLengthLimitAlwaysTerminates)
{
    TempDir dir;
    std::string file = dir.File("len.ini");
    dir.Write("len.ini", "[s]\nten=0123456789\neleven=01234567891\nnum=12.5\nword=abc\n");
    EXPECT_EQ(Get(file, "s", "ten", 10), "0123456789");
    // A value longer than max fails outright instead of being cut short.
    EXPECT_EQ(Get(file, "s", "ten", 9), "<none>");
    // A value of exactly max characters is terminated, so the numeric reads
    // never see stale bytes behind it.
    EXPECT_TRUE(IniGetInt(file, "s", "ten"));
    // The numeric reads accept at most ten characters. The leading zero does not switch to octal,
    // so the text is read as decimal.
    EXPECT_EQ(gIniInt, 123456789);
    EXPECT_FALSE(IniGetInt(file, "s", "eleven"));
    EXPECT_TRUE(IniGetFloat(file, "s", "ten"));  // ten characters are a number too
    // Neither side is exact: floats of this size are 8 apart, so both become 123456792 and compare
    // equal.
    EXPECT_EQ(gIniFloat, 123456789.0f);
    gIniFloat = -1.0f;
    EXPECT_FALSE(IniGetFloat(file, "s", "eleven"));
    EXPECT_EQ(gIniFloat, -1.0f);
    EXPECT_TRUE(IniGetFloat(file, "s", "num"));
    EXPECT_EQ(gIniFloat, 12.5f);
    EXPECT_TRUE(IniGetInt(file, "s", "word"));  // not a number still succeeds
    EXPECT_EQ(gIniInt, 0);
}

TEST(IniReader, IntOrDefaultFallsBackToTheDefaultSection)
{
    TempDir dir;
    std::string anim = dir.File("anim.ini");
    dir.Write("anim.ini", "[run]\nframes=12\nblank= \n[walk]\ndelay=3\n[default]\nframes=8\n");
    EXPECT_EQ(IniGetIntOrDefault(anim, "run", "frames"), 12);
    EXPECT_STREQ(gIniText, "12");
    EXPECT_EQ(IniGetIntOrDefault(anim, "walk", "frames"), 8);
    // The text reflects the named section alone: the 8 came from "default", yet gIniText is empty.
    EXPECT_STREQ(gIniText, "");
    EXPECT_EQ(IniGetIntOrDefault(anim, "walk", "delay"), 3);
    gIniInt = 77;
    // A key missing in both sections gives 0 and, unlike a failed IniGetInt, overwrites gIniInt.
    EXPECT_EQ(IniGetIntOrDefault(anim, "walk", "speed"), 0);
    EXPECT_EQ(gIniInt, 0);

    // A value is empty only at the end of the file; an empty value falls
    // back to the "default" section like a missing one.
    std::string tail = dir.File("tail.ini");
    dir.Write("tail.ini", "[default]\nframes=8\n[run]\nframes=  ");
    EXPECT_EQ(IniGetIntOrDefault(tail, "run", "frames"), 8);
    EXPECT_STREQ(gIniText, "");

    std::string big = dir.File("big.ini");
    dir.Write("big.ini", "[a]\nv=70000\n");
    // The result is cut to 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(IniGetIntOrDefault(big, "a", "v"), int16_t(70000 & 0xFFFF));
}

TEST(IniReader, ListsSectionsAndGrowsPastTheOldLimit)
{
    TempDir dir;
    std::string file = dir.File("list.ini");
    dir.Write("list.ini", "[a]\nx=1\n[b c]\n] stray\n");
    std::vector<char> list;
    IniListSections(file, list);
    // Each name ends in a NUL and a further NUL ends the list; the stray ] adds no name.
    EXPECT_EQ(list, (std::vector<char>{'a', 0, 'b', ' ', 'c', 0, 0}));

    std::string many;
    for (int i = 0; i < 3000; ++i)
        many += "[section" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
    dir.Write("many.ini", many);
    IniListSections(dir.File("many.ini"), list);
    std::vector<std::string> names = Split(list);
    ASSERT_EQ(names.size(), 3000u);
    EXPECT_EQ(names.back(), "section2999");

    IniListSections(dir.File("missing.ini"), list);
    // The vector still held 3000 names, so a missing file must replace the contents, leaving just
    // the end marker.
    EXPECT_EQ(list, std::vector<char>{0});
}

TEST(IniReader, CacheUsesWholeNamesAndRetriesMissingFiles)
{
    TempDir dir;
    // Two names that agree in their first 64 characters.
    std::string stem = std::string(70, 'n');
    std::string one = dir.File(stem + "1.ini");
    std::string two = dir.File(stem + "2.ini");
    dir.Write(stem + "1.ini", "[s]\nk=one\n");
    dir.Write(stem + "2.ini", "[s]\nk=two\n");
    EXPECT_EQ(Get(one, "s", "k"), "one");
    EXPECT_EQ(Get(two, "s", "k"), "two");
    // Going back to the first file catches a cache lookup that compares shortened names.
    EXPECT_EQ(Get(one, "s", "k"), "one");

    std::string later = dir.File("later.ini");
    EXPECT_EQ(Get(later, "s", "k"), "<none>");
    dir.Write("later.ini", "[s]\nk=now\n");
    EXPECT_EQ(Get(later, "s", "k"), "now");  // the same name tries the disk again

    dir.Write("empty.ini", "");
    EXPECT_EQ(Get(dir.File("empty.ini"), "s", "k"), "<none>");
}

TEST(IniReader, TruncatedAndCorruptedFilesStayInsideTheText)
{
    TempDir dir;
    const std::string good = "[Hero]\nspeed=5\n[default]\nframes=8\n";
    // The bound is inclusive, so the cuts run from an empty file to the full 34 bytes. The
    // threshold of 13 below is 7 bytes for "[Hero]\n" plus 6 for "speed=".
    for (size_t length = 0; length <= good.size(); ++length) {
        std::string name = "cut" + std::to_string(length) + ".ini";
        dir.Write(name, good.substr(0, length));
        std::string file = dir.File(name);
        char out[8];
        bool found = IniGetString(file, "Hero", "speed", out, 7);
        EXPECT_EQ(found, length >= 13) << length;  // from "[Hero]\nspeed=" on, with an empty value
        // The value is ignored; Hero has no "frames", so the call drives the search on to
        // "default" at each cut.
        IniGetIntOrDefault(file, "Hero", "frames");
        std::vector<char> list;
        IniListSections(file, list);
        EXPECT_EQ(list.back(), 0);
    }
    // Binary junk: NULs and brackets in odd places.
    dir.Write("junk.ini", std::string("[\0a]\0=\0[[x]]=\xff\n=", 16));
    std::vector<char> list;
    IniListSections(dir.File("junk.ini"), list);
    // The first name is a NUL followed by a, so the list opens with a zero and Split would stop at
    // once. In [[x]] the name starts after the inner bracket.
    EXPECT_EQ(list, (std::vector<char>{0, 'a', 0, 'x', 0, 0}));
    char out[8];
    EXPECT_FALSE(IniGetString(dir.File("junk.ini"), "x", "", out, 7));
    dir.Write("tail.ini", "[x]\nk=");  // '=' as the last byte
    EXPECT_TRUE(IniGetString(dir.File("tail.ini"), "x", "k", out, 7));
    EXPECT_EQ(out[0], 0);
}

TEST(WholeFileLoaders, ReportWhatTheyRead)
{
    TempDir dir;
    dir.Write("data.bin", std::string("a\0b", 3));
    dir.Write("empty.bin", "");

    FileContents record;
    record.name = dir.File("data.bin");
    ASSERT_TRUE(LoadWholeFile(record));
    EXPECT_EQ(record.length, 3);
    EXPECT_EQ(memcmp(record.data, "a\0b", 3), 0);
    free(record.data);

    char sentinel = 0;
    FileContents empty;
    empty.name = dir.File("empty.bin");
    empty.length = 9;
    empty.data = &sentinel;
    // An empty file fails like a missing one but sets length to 0, while the missing one below
    // leaves it at 9. The data pointer keeps its old value here, so it must not be freed after a
    // failure.
    EXPECT_FALSE(LoadWholeFile(empty));
    EXPECT_EQ(empty.length, 0);
    EXPECT_EQ(empty.data, &sentinel);
    FileContents missing;
    missing.name = dir.File("none.bin");
    missing.length = 9;
    EXPECT_FALSE(LoadWholeFile(missing));
    EXPECT_EQ(missing.length, 9);

    char* buffer = &sentinel;
    // A missing and an empty file both return 0, and the pointer tells them apart: the first
    // leaves it alone, the second sets it to null.
    EXPECT_EQ(ReadWholeFile(dir.File("none.bin"), &buffer), 0);
    EXPECT_EQ(buffer, &sentinel);
    EXPECT_EQ(ReadWholeFile(dir.File("empty.bin"), &buffer), 0);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(ReadWholeFile(dir.File("DATA.BIN"), &buffer), 3);  // through the resolver
    EXPECT_EQ(buffer[2], 'b');
    free(buffer);
}
