/*
 * Pins down the exact results of the framework's text, number, path, file and XML helpers,
 * including what they give for empty, malformed and overlong input. Many tests walk a table of
 * cases and print the input of a failing row, so one run shows which rows broke. The file tests
 * work inside a temporary folder of their own and look at the disk afterwards, not just at the
 * return value. The application data folder is the exception to tests standing alone: it is set
 * through one call and read back through another, so its value outlives the test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/base/common.hpp"
#include "platform/files/files.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/working_folder.hpp"

using namespace Orvo;
using TestSupport::TempDir;

TEST(StrFormat, ShortAndLongTextsFormatTheSame)
{
    EXPECT_EQ(StrFormat("%d-%s-%04X", 42, "abc", 0x1f), "42-abc-001F");
    // 160 characters fit the fixed buffer, 161 take the heap path; both give
    // exactly the text.
    for (int length : {159, 160, 161, 320, 321, 5000}) {
        // The last character differs from the rest, so a result that loses or repeats its final
        // character fails even where the length looks right at a glance.
        std::string text(size_t(length), 'q');
        text.back() = 'z';
        EXPECT_EQ(StrFormat("%s", text.c_str()), text) << length;
    }
    EXPECT_EQ(StrFormat("%s%d", std::string(200, 'a').c_str(), 7), std::string(200, 'a') + "7");
}

TEST(StrFormat, TextTooLongForTheLargestBufferIsCut)
{
    // The text is cut and not refused: 1400000 characters go in and the first 1310720 come back. A
    // caller gets no other sign of the loss.
    std::string text(1400000, 'x');
    EXPECT_EQ(StrFormat("%s", text.c_str()).size(), 1310720u);
}

TEST(StrFormat, TextEndsAtItsFirstZero)
{
    // "%c" with 0 puts a zero byte into the formatted text, and the result stops there although
    // "de" was written after it. The 300 character prefix repeats this on the heap path, which
    // must not take the formatted length as the length of the result.
    EXPECT_EQ(StrFormat("ab%cde", 0), "ab");
    std::string longPrefix(300, 'p');
    EXPECT_EQ(StrFormat("%s%cde", longPrefix.c_str(), 0), longPrefix);
}

TEST(Trim, RemovesWhiteSpaceAtBothEnds)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"  a b  ", "a b"}, {"\t\r\n\v\fx\f", "x"}, {" \t\n ", ""}, {"", ""}, {"x", "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Trim(c.in), c.out) << c.in;
}

TEST(StringToLower, LowersAsciiLettersOnly)
{
    // The backslash, digits and underscore pass through unchanged, so the lowering can be used on
    // whole paths.
    EXPECT_EQ(StringToLower("Data\\OBJECTS 9_Z"), "data\\objects 9_z");
    // Bytes above 127 are not letters to the lowering (no locale involved).
    EXPECT_EQ(StringToLower("\xC4\xD6"), "\xC4\xD6");
}

TEST(StringToInt, StrictWholeStringParse)
{
    struct Case {
        const char* in;
        bool ok;
        int value;
    } cases[] = {
        {"", false, 0},       {"-", true, 0},          {"0x", true, 0},        {"0x1g", false, 0},
        {"12a", false, 0},    {"-42", true, -42},      {"0XfF", true, 255},    {"0x1F", true, 31},
        {"x1F", false, 0},    {"-0x1F", false, 0},     {"10x", false, 0},      {"1 ", false, 0},
        {" 1", false, 0},     {"+1", false, 0},        {"007", true, 7},       {"ff", false, 0},
        {"2147483647", true, INT_MAX},                 {"-2147483648", true, INT_MIN},
        {"0xFFFFFFFF", true, -1},                      {"0x80000000", true, INT_MIN},
    };
    for (const Case& c : cases) {
        // The start value is one that no row expects. A failed parse must therefore write 0 to the
        // output, not leave it as it was; callers cannot keep a default in the variable across a
        // failure.
        int value = 12345;
        EXPECT_EQ(StringToInt(c.in, value), c.ok) << c.in;
        EXPECT_EQ(value, c.value) << c.in;
    }
}

TEST(StringToInt, OverflowWrapsModulo32Bits)
{
    // The sum is kept modulo 2^32 and then read as signed: 4294967297 is 2^32 + 1 and gives 1, and
    // -4294967295 is 1 - 2^32 and gives 1 too. Overflow still counts as success, so the return
    // value says nothing about range.
    struct Case {
        const char* in;
        int value;
    } cases[] = {
        {"2147483648", INT_MIN},
        {"4294967296", 0},
        {"4294967297", 1},
        {"-4294967295", 1},
        {"0x100000005", 5},
        {"99999999999999999999", 1661992959},
    };
    for (const Case& c : cases) {
        int value = 0;
        EXPECT_TRUE(StringToInt(c.in, value)) << c.in;
        EXPECT_EQ(value, c.value) << c.in;
    }
}

TEST(StringToDouble, StrictWholeStringParse)
{
    struct Case {
        const char* in;
        bool ok;
        double value;
    } cases[] = {
        {"", false, 0.0},   {".", true, 0.0},      {"1.", true, 1.0},   {".5", true, 0.5},
        {"1e5", false, 0.0}, {"-2.25", true, -2.25}, {"1.2.3", false, 0.0}, {"12", true, 12.0},
        {"1.x", false, 0.0}, {"a", false, 0.0},    {" 1", false, 0.0},
    };
    for (const Case& c : cases) {
        // As with the integers, failure has to overwrite the output: 99.0 must become 0.0. A lone
        // "." succeeds with that same 0.0, so only the return value tells the two apart.
        double value = 99.0;
        EXPECT_EQ(StringToDouble(c.in, value), c.ok) << c.in;
        EXPECT_EQ(value, c.value) << c.in;
    }
    // The fraction adds digit * 0.1, digit * 0.01, ... in turn; this exact
    // sum is the value, not the nearest double to 0.3.
    double value = 0;
    ASSERT_TRUE(StringToDouble("0.03", value));
    // volatile makes each step a real load and store of a double, so the compiler cannot fold the
    // sum or keep extra precision. The steps are 0 * 0.1, then 3 * (0.1 / 10), and the comparison
    // after them is for exact equality.
    volatile double f = 0.1;
    double expected = 0.0 * f;
    f = f / 10;
    expected = expected + 3 * f;
    EXPECT_EQ(value, expected);
}

TEST(FormatWithCommas, GroupsOfThreeDigits)
{
    // A comma goes in before each full group of three counted from the right, so 100000 has one
    // and 1234567 has two. Negative numbers give an empty text, not a minus sign with digits.
    struct Case {
        int in;
        const char* out;
    } cases[] = {
        {0, "0"}, {5, "5"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {100000, "100,000"},
        {INT_MAX, "2,147,483,647"}, {-5, ""}, {INT_MIN, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatWithCommas(c.in), c.out) << c.in;
}

TEST(WideStrings, BytesWidenToTheSameCodeAndBack)
{
    // Zero is left out, so the byte with code n sits at index n - 1; that is why the checks below
    // subtract 1. The way back covers 0x80 to 0x9F as well, where Windows-1252 and Unicode give
    // the same code to different characters.
    std::string bytes;
    for (int i = 1; i < 256; ++i)
        bytes.push_back(char(i));
    std::wstring wide = StringToWString(bytes);
    ASSERT_EQ(wide.size(), 255u);
    EXPECT_EQ(wide[0], L'\x01');
    EXPECT_EQ(wide[0xE9 - 1], wchar_t(0xE9));
    EXPECT_EQ(wide[0xFF - 1], wchar_t(0xFF));
    EXPECT_EQ(WStringToString(wide), bytes);
}

TEST(WideStrings, NarrowingUsesWindows1252AndFailsOnOtherCharacters)
{
    // These four characters lie outside Latin-1 or are plain ASCII: the euro sign becomes 0x80,
    // the right quote 0x92 and the capital Y with diaeresis 0x9F.
    EXPECT_EQ(WStringToString(L"\u20AC \u2019\u0178"), "\x80 \x92\x9F");
    // One character without a Windows-1252 code empties the whole result; the "ok " before it is
    // not kept.
    EXPECT_EQ(WStringToString(L"ok \u4E2D"), "");
    // The length is given explicitly because the literal alone would end at its zero. The zero is
    // thus really inside the wide text, and the narrowing ends there.
    EXPECT_EQ(WStringToString(std::wstring(L"ab\0cd", 5)), "ab");
    EXPECT_EQ(WStringToString(std::wstring(20000, L'w')), std::string(20000, 'w'));
}

TEST(Paths, SplittingAndTrailingSeparators)
{
    // Both separators count, whichever comes last. The base name loses what follows its last dot,
    // so "archive.tar.gz" keeps ".tar" and "dir/.hidden" has nothing left. A dot in a folder name,
    // as in "c.d/e", does not count.
    struct Case {
        const char* path;
        const char* dir;
        const char* base;
    } cases[] = {
        {"a\\b\\c.txt", "a\\b", "c"},
        {"a\\b\\c", "a\\b", "c"},
        {"a/b\\c.d/e", "a/b\\c.d", "e"},
        {"a\\b/c.png", "a\\b", "c"},
        {"archive.tar.gz", "", "archive.tar"},
        {"name", "", "name"},
        {"dir/.hidden", "dir", ""},
        {"dir/", "dir", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFileDir(c.path), c.dir) << c.path;
        EXPECT_EQ(GetFileBaseName(c.path), c.base) << c.path;
    }

    // An empty path stays empty, since a lone separator would turn "no folder" into the root. A
    // path that ends in either separator is left as it is, and removal takes off one separator at
    // most.
    EXPECT_EQ(AddTrailingSlash(""), "");
    EXPECT_EQ(AddTrailingSlash("a"), "a\\");
    EXPECT_EQ(AddTrailingSlash("a/"), "a/");
    EXPECT_EQ(AddTrailingSlash("a\\"), "a\\");
    EXPECT_EQ(RemoveTrailingSlash("a\\\\"), "a\\");
    EXPECT_EQ(RemoveTrailingSlash("a/"), "a");
    EXPECT_EQ(RemoveTrailingSlash("a"), "a");
    EXPECT_EQ(RemoveTrailingSlash(""), "");
}

TEST(Paths, GetPathFromJoinsRelativeToBase)
{
    // Leading ".." parts each take one folder off the base: "../../x" from "a/b/c/" loses "c" and
    // "b" and gives "a/x". A ".." already in the base cannot be taken off, so another is added.
    // The result follows the separator used in the base, and a relative path that starts with a
    // drive or a slash ignores the base.
    struct Case {
        const char* relative;
        const char* base;
        const char* out;
    } cases[] = {
        {"..\\img\\a.png", "data\\sub", "data\\img\\a.png"},
        {"x.png", "c:/dir", "c:/dir/x.png"},
        {"d:\\y", "anything", "d:\\y"},
        {"d:\\y", "", "d:\\y"},
        {"./a/b.txt", "base", "base/a/b.txt"},
        {"../../x", "a/b/c/", "a/x"},
        {"../../x", "a", "../x"},  // climbing out of the base empties it
        {"../x", "../", "../../x"},
        {"/abs/x", "base", "/abs/x"},
        {"a/../b", "base", "base/a/../b"},  // later ".." components stay
        {"x", "", "x"},
        {"a/b", "base\\dir", "base\\dir\\a\\b"},
        {"..\\x", "c:\\top", "c:\\x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPathFrom(c.relative, c.base), c.out) << c.relative << " | " << c.base;
}

TEST(Files, MkDirCreatesEveryLevel)
{
    TempDir dir;
    MkDir(dir.Path() + "\\one\\two/three");
    // The path is asked for with forward slashes, which proves that the backslashes in the call
    // made folder levels and did not end up inside a single name.
    EXPECT_TRUE(Platform::DirectoryExists(dir.File("one/two/three")));
    MkDir(dir.Path() + "/one/two/three");  // existing folders are no failure
    EXPECT_TRUE(Platform::DirectoryExists(dir.File("one/two/three")));
}

TEST(Files, DeleteDirectoryTreeRemovesEverything)
{
    TempDir dir;
    dir.Write("tree/a.txt", "a");
    dir.Write("tree/sub/b.txt", "b");
    dir.Write("tree/sub/deeper/c.txt", "c");
    EXPECT_TRUE(DeleteDirectoryTree(dir.File("tree")));
    EXPECT_FALSE(Platform::DirectoryExists(dir.File("tree")));
    EXPECT_TRUE(Platform::DirectoryExists(dir.Path()));
}

TEST(Files, DeleteDirectoryTreeNeverFollowsLinks)
{
    TempDir dir;
    dir.Write("keep/precious.txt", "p");
    dir.Write("tree/x.txt", "x");
    // One link points to a folder and one to a file, both outside the tree. A deletion that
    // treated the folder link as a folder would empty "keep" on its way.
    ASSERT_EQ(symlink(dir.File("keep").c_str(), dir.File("tree/link").c_str()), 0);
    ASSERT_EQ(symlink(dir.File("keep/precious.txt").c_str(), dir.File("tree/filelink").c_str()), 0);
    EXPECT_TRUE(DeleteDirectoryTree(dir.File("tree")));
    EXPECT_FALSE(Platform::DirectoryExists(dir.File("tree")));
    EXPECT_EQ(dir.Read("keep/precious.txt"), "p");

    // A path that is itself a link to a folder removes only the link.
    ASSERT_EQ(symlink(dir.File("keep").c_str(), dir.File("alias").c_str()), 0);
    EXPECT_TRUE(DeleteDirectoryTree(dir.File("alias")));
    // lstat looks at the link itself where stat would look at its target, so the failure shows
    // that the link is gone while "keep" still stands.
    struct stat st;
    EXPECT_NE(lstat(dir.File("alias").c_str(), &st), 0);
    EXPECT_EQ(dir.Read("keep/precious.txt"), "p");
}

TEST(Files, DeleteDirectoryTreeRefusesDangerousPaths)
{
    TempDir dir;
    dir.Write("file.txt", "f");
    dir.Write("work/inner.txt", "i");
    {
        // The relative paths below are resolved against the current folder, so it is moved to
        // "work" first. A failed move ends the test here, before a deletion could run against some
        // other folder.
        TestSupport::WorkingFolder inside;
        ASSERT_TRUE(inside.Enter(dir.File("work")));
        // Every path here names the temporary folder or a folder inside it (or
        // the root, which the platform refuses as well), so a broken refusal
        // could only ever lose the test's own files.
        for (const char* path : {"", "c", "/", "//", "\\", ".", "..", "./", "a/..", "../..", "./.", "..\\"})
            EXPECT_FALSE(DeleteDirectoryTree(path)) << path;
        // The same endings after an absolute path. The refusal has to look at the last parts of
        // the path and cannot rest on the path being short.
        for (const char* path : {"work/..", "work/.", "work/sub/../..", "work/./"})
            EXPECT_FALSE(DeleteDirectoryTree(dir.File(path))) << path;
    }
    EXPECT_EQ(dir.Read("work/inner.txt"), "i");

    // A plain file or a missing folder: false, nothing touched.
    EXPECT_FALSE(DeleteDirectoryTree(dir.File("file.txt")));
    EXPECT_EQ(dir.Read("file.txt"), "f");
    EXPECT_FALSE(DeleteDirectoryTree(dir.File("missing")));
}

TEST(Files, ModifiedTimeInUnixSeconds)
{
    TempDir dir;
    dir.Write("f.txt", "x");
    // utimensat takes the access time first and the modification time second. The nanoseconds are
    // one short of a full second, so rounding would give 1234567891; the expected value is the
    // whole second below. The differently cased name must still find the file, and a missing file
    // reads as 0.
    struct timespec times[2] = {{1000000000, 0}, {1234567890, 999999999}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.File("f.txt").c_str(), times, 0), 0);
    EXPECT_EQ(GetFileModifiedTime(dir.File("F.TXT")), 1234567890);
    EXPECT_EQ(GetFileModifiedTime(dir.File("missing")), 0);
}

TEST(XMLDecode, ReplacesKnownEntities)
{
    // An unknown name between "&" and ";" is dropped and leaves a bare "&", which also holds for
    // "&#65;" and for names in capitals. Without the ";" nothing is replaced. Decoding is a single
    // pass: "&amp;lt;" becomes "&lt;" and stops there.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a &lt;b&gt; &foo; &amp", "a <b> & &amp"},
        {"&quot;&apos;&nbsp;&cr;", "\"' \n"},
        {"&;x", "&x"},
        {"&LT;", "&"},
        {"&#65;", "&"},
        {"plain", "plain"},
        {"&amp;lt;", "&lt;"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XMLDecodeString(c.in), c.out) << c.in;
        EXPECT_EQ(XMLDecodeWString(StringToWString(c.in)), StringToWString(c.out)) << c.in;
    }
    EXPECT_EQ(XMLDecodeWString(L"\u20AC&gt;"), L"\u20AC>");
}

TEST(XMLEncodeString, EscapesMarkupAndDecodesBack)
{
    EXPECT_EQ(XMLEncodeString("a<b> & \"c\" 'd'"), "a&lt;b&gt; &amp; &quot;c&quot; 'd'");
    EXPECT_EQ(XMLEncodeString(""), "");
    // The text already holds "&lt;" as plain characters. Its "&" must be encoded too, giving
    // "&amp;lt;", or decoding would turn it into "<" and the text would not come back.
    const std::string text = "x&lt; <&> \"";
    EXPECT_EQ(XMLDecodeString(XMLEncodeString(text)), text);
}

TEST(StrFindNoCase, FindsFirstMatchIgnoringCase)
{
    // An empty search matches at 0 in "abc" but gives -1 in an empty text. "aaab" with "AAB" fails
    // at index 0 on its third letter and has to start again from 1, not after the letters already
    // compared.
    struct Case {
        const char* text;
        const char* search;
        int index;
    } cases[] = {
        {"Hello World", "WORLD", 6}, {"abcabc", "CA", 2}, {"abc", "abcd", -1}, {"abc", "", 0},
        {"", "", -1},                {"", "a", -1},       {"aaab", "AAB", 1}, {"abc", "x", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrFindNoCase(c.text, c.search), c.index) << c.text << " / " << c.search;
}

TEST(CaseInsensitiveLess, OrdersIgnoringCaseAndMergesKeys)
{
    CaseInsensitiveLess less;
    EXPECT_TRUE(less("apple", "Banana"));
    // Names that differ in case alone must be "not less" in both directions; that is how std::map
    // recognises equal keys, as the map below relies on.
    EXPECT_FALSE(less("Banana", "apple"));
    EXPECT_FALSE(less("Game", "GAME"));
    EXPECT_FALSE(less("GAME", "Game"));
    EXPECT_TRUE(less("Gam", "game"));
    // '_' lies between the upper and lower letters: compared as lower case
    // it orders before them.
    EXPECT_TRUE(less("A_", "ab"));

    std::map<std::string, int, CaseInsensitiveLess> groups;
    groups["Game"] = 1;
    groups["GAME"] = 2;
    // The size is checked before the lookup, because operator[] adds a missing key and would hide
    // a failed merge in the count.
    EXPECT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups["game"], 2);
}

TEST(AppDataFolder, StoredWithATrailingSeparator)
{
    EXPECT_FALSE(IsWindows9x());
    EXPECT_TRUE(IsWindowsVistaOrLater());
    SetAppDataFolder("/var/data/Vendor/Product");
    EXPECT_EQ(GetAppDataFolder(), "/var/data/Vendor/Product\\");
    SetAppDataFolder("/var/data/");
    EXPECT_EQ(GetAppDataFolder(), "/var/data/");
    // An empty folder gets no separator. Coming last, this also leaves the setting empty for
    // whatever runs afterwards in the same process.
    SetAppDataFolder("");
    EXPECT_EQ(GetAppDataFolder(), "");
}
