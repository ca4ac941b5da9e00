/*
 * Tests tunable values, which a running program re-reads from its source text and patches into
 * holders. The parse tests cover single arguments and the text of a record. The fixtures follow
 * the whole path: RecordBuffer lays out records, ScanModValueRange enters them by file and use
 * number, RegisterModValue gives a record its holder, and ReparseModValues reads the source again
 * and reports problems in a message box. This state outlives a single test, so ModValTest resets
 * it before and after each one. The last tests run a separate program and feed cut and damaged
 * input to the parser.
 */
#include "framework/app/mod_val.hpp"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <ctime>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/build_paths.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace Orvo;

// One captured message box. The handler fills it by position, so the order of the fields matters.
struct Box {
    std::string text, caption;
    uint32_t flags;
};

// Records laid out in memory as a use site leaves them, searched by the
// scanner like a loaded segment. This test program itself holds no record.
class RecordBuffer {
public:
    // Appends a record whose text is given whole; returns its offset.
    size_t Add(const std::string& text, bool terminated = true)
    {
        // Pads with zeros so that each record starts at an offset that is a multiple of 8.
        while (mBytes.size() % 8 != 0)
            mBytes.push_back(0);
        const size_t at = mBytes.size();
        // Everything between the first byte and the tag starts as zero. The first byte, set to 1
        // below, is the pending byte that RegisterModValue clears.
        mBytes.resize(at + kModValueTagOffset, 0);
        mBytes[at] = 1;
        const std::string tagged = ModValueTag() + text;
        mBytes.insert(mBytes.end(), tagged.begin(), tagged.end());
        if (terminated)
            mBytes.push_back(0);
        // An offset stays valid when a later Add makes the vector move its bytes; a pointer would
        // not.
        return at;
    }
    // The scan results keep the addresses of records, so all calls to Add have to come first: a
    // later one could move the buffer and leave those addresses dangling.
    void Scan() { ScanModValueRange(mBytes.data(), mBytes.data() + mBytes.size()); }
    uint8_t* Record(size_t at) { return mBytes.data() + at; }
    ModValueHolder* Holder(size_t at)
    {
        ModValueHolder* holder = nullptr;
        // The pointer is copied out byte by byte because the record is raw storage, not an object
        // with a pointer member.
        std::memcpy(&holder, Record(at) + kModValueHolderOffset, sizeof holder);
        return holder;
    }

private:
    std::vector<uint8_t> mBytes;
};

class ModValTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetModValueState();
        // The handler captures this fixture, so TearDown has to take it out again before boxes is
        // destroyed.
        SetModValueMessageBox([this](const std::string& text, const std::string& caption, uint32_t flags) {
            boxes.push_back({text, caption, flags});
        });
    }
    void TearDown() override
    {
        SetModValueMessageBox(nullptr);
        ResetModValueState();
    }

    std::vector<Box> boxes;
};

TEST(ModValParseTest, IntegerArguments)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // The closing parenthesis has to follow the digits directly, with no blank on either side of
    // the number. A minus sign also works before hexadecimal digits: -0x10 gives -16.
    const Case cases[] = {
        {"5)", true, 5},         {"-17)", true, -17},   {"0x1F)", true, 31}, {"0XfF)", true, 255},
        {"-0x10)", true, -16},   {" 5)", false, 0},     {"5 )", false, 0},   {"2.5)", false, 0},
        {"5", false, 0},         {")", false, 0},       {"-)", false, 0},    {"0x1G)", false, 0},
        {"NAME)", false, 0},     {"12f)", false, 0},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that a failed parse writes the value too, setting it to 0.
        int value = -1;
        EXPECT_EQ(ParseModValueInt(c.text, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(ModValParseTest, IntegerArgumentsMayNameAValue)
{
    SetModValueNamedInt("TILE_SIZE", 32);
    int value = 0;
    EXPECT_TRUE(ParseModValueInt("TILE_SIZE)", &value));
    EXPECT_EQ(value, 32);
    EXPECT_FALSE(ParseModValueInt("OTHER_NAME)", &value));
    EXPECT_EQ(value, 0);
    // Names are part of the state that a reset clears, so the same text that parsed above now
    // fails.
    ResetModValueState();
    EXPECT_FALSE(ParseModValueInt("TILE_SIZE)", &value));
}

TEST(ModValParseTest, RealArguments)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // One trailing f is accepted, and the digits after the point may be missing, but a lone point,
    // an exponent or a second f or minus sign fails.
    const Case cases[] = {
        {"-2.5f)", true, -2.5}, {"0.125)", true, 0.125}, {"3)", true, 3.0},   {"7.f)", true, 7.0},
        {"-0.75)", true, -0.75}, {" 1.5)", false, 0.0},  {"1.5ff)", false, 0}, {"1.5", false, 0},
        {".)", false, 0},       {"1e3)", false, 0},      {"--1)", false, 0},
    };
    for (const Case& c : cases) {
        double value = -1;
        EXPECT_EQ(ParseModValueReal(c.text, &value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

TEST(ModValParseTest, StringArguments)
{
    struct Case {
        const char* text;
        bool ok;
        const char* value;
    };
    // Blanks may stand between the closing quote and the parenthesis, but not before the opening
    // quote. An unknown escape such as \x fails the whole argument.
    const Case cases[] = {
        {"\"plain\")", true, "plain"},
        {"\"a\\tb\")", true, "a\tb"},
        {"\"q\\\"uote\\\\n\\n\")", true, "q\"uote\\n\n"},
        {"\"\"  )", true, ""},
        {"\"bad \\x escape\")", false, ""},
        {"\"unclosed)", false, ""},
        {"\"ends in escape\\", false, ""},
        {" \"space first\")", false, ""},
        {"5)", false, ""},
    };
    for (const Case& c : cases) {
        std::string value = "unset";
        const bool ok = ParseModValueString(c.text, &value);
        EXPECT_EQ(ok, c.ok) << c.text;
        // The test makes no demand on the string after a failure, so it is compared on success
        // alone.
        if (ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(ModValParseTest, RecordTextSplitsFromItsEnd)
{
    std::string file;
    int use = 0, line = 0;
    // Seen from the end, 345 after the comma is the line, the digits 12 before the comma are the
    // use number, and the rest is the file.
    ASSERT_TRUE(SplitModValueText("c:/src/game.cpp12,345", &file, &use, &line));
    EXPECT_EQ(file, "c:/src/game.cpp");
    EXPECT_EQ(use, 12);
    EXPECT_EQ(line, 345);
    // The file may end in digits of its own: the use number takes them.
    ASSERT_TRUE(SplitModValueText("level2" "3,4", &file, &use, &line));
    EXPECT_EQ(file, "level");
    EXPECT_EQ(use, 23);
    // In turn: no file name, no line, no use number, no comma, empty text, and a line number
    // beyond the int range.
    for (const char* bad : {"12,345", "game.cpp12,", "game.cpp,345", "game.cpp12345", "", "x1,99999999999"})
        EXPECT_FALSE(SplitModValueText(bad, &file, &use, &line)) << bad;
}

TEST_F(ModValTest, ScanEntersRecordsAndBoundsTheirTextByTheRange)
{
    RecordBuffer buffer;
    const size_t a = buffer.Add("one.cpp0,10");
    buffer.Add("not a record");                  // does not split
    const size_t b = buffer.Add("one.cpp1,12");
    // This record has to be added last, because the bytes of a later one could supply the NUL that
    // its text must lack.
    buffer.Add("two.cpp0,3", false);             // no NUL before the range ends
    buffer.Scan();

    // This is a copy taken before registration, which is why the used flag is fetched afresh
    // further down.
    const auto files = GetModValueFiles();
    ASSERT_EQ(files.size(), 1u);
    const ModValueFile& one = files.at("one.cpp");
    EXPECT_FALSE(one.used);
    ASSERT_EQ(one.uses.size(), 2u);
    EXPECT_EQ(one.uses.at(0).record, buffer.Record(a));
    EXPECT_EQ(one.uses.at(0).line, 10);
    EXPECT_EQ(one.uses.at(1).record, buffer.Record(b));
    EXPECT_EQ(one.uses.at(1).line, 12);

    // Registration marks the file used, gives the record a holder once and
    // clears its pending byte.
    ModValueHolder* holder = RegisterModValue(buffer.Record(a));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(RegisterModValue(buffer.Record(a)), holder);
    EXPECT_EQ(buffer.Holder(a), holder);
    EXPECT_EQ(buffer.Record(a)[0], 0);
    EXPECT_EQ(buffer.Record(b)[0], 1);
    EXPECT_TRUE(GetModValueFiles().at("one.cpp").used);
    EXPECT_FALSE(holder->changed);
}

TEST_F(ModValTest, ProgramWithoutRecordsReportsNoFileParsed)
{
    EXPECT_FALSE(ReparseModValues());
    // The check time is set even when there is no file to read.
    EXPECT_GT(GetModValueCheckTime(), 0);
    EXPECT_TRUE(GetModValueFiles().empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "MODVAL WARNING!");
    EXPECT_EQ(boxes[0].text, "WARNING: No file changes detected.  Files parsed: \r\n  none");
}

// A source file with tunable uses on known lines, re-read in this process.
class ModValSourceTest : public ModValTest {
protected:
    // Writes the source and makes a registered record for each (use, line).
    void Source(const std::string& text, const std::vector<std::pair<int, int>>& uses)
    {
        dir.Write("src.cpp", text);
        // Dated after the test program, which may have been built within
        // the same second.
        timeval times[2] = {};
        times[0].tv_sec = times[1].tv_sec = std::time(nullptr) + 10;
        // The time has to be set after the write, which would otherwise date the file anew.
        ASSERT_EQ(utimes(path.c_str(), times), 0);
        for (const auto& [use, line] : uses)
            offsets.push_back(buffer.Add(path + std::to_string(use) + "," + std::to_string(line)));
        // The scan waits until all records are added, and registration comes after the scan, so no
        // record moves once its address is known.
        buffer.Scan();
        for (size_t at : offsets)
            RegisterModValue(buffer.Record(at));
    }
    ModValueHolder* Holder(size_t i) { return buffer.Holder(offsets[i]); }
    std::string ErrorAfterReparse()
    {
        // Gives the caption and text of the latest box, or an empty string if none came up, so
        // that a missing message fails the comparison.
        EXPECT_FALSE(ReparseModValues());
        return boxes.empty() ? std::string() : boxes.back().caption + " | " + boxes.back().text;
    }

    TestSupport::TempDir dir;
    // Initialised from dir, which therefore has to be declared before it.
    std::string path = dir.File("src.cpp");
    RecordBuffer buffer;
    std::vector<size_t> offsets;
};

TEST_F(ModValSourceTest, ReparseSetsValuesAndSkipsCommentsStringsAndDecoys)
{
    Source("int a = M(0x1F);\n"                          // 1
           "// M(99) in a comment\n"                     // 2
           "const char* s = \"M(98)\"; float f = M(-2.5f);\n"  // 3
           "/* M(97)\n"                                  // 4
           "   M(96) */ int x = XM(95) + M2(8);\n"       // 5
           "auto t = M(\"a\\tb\");\n"                    // 6
           "char q = '\"'; int n = M(12);\n"             // 7
           "M(5) at the start of a line\n",              // 8
           {{0, 1}, {1, 3}, {2, 5}, {3, 6}, {4, 7}, {5, 8}});
    EXPECT_TRUE(ReparseModValues());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Holder(0)->intValue, 31);
    EXPECT_EQ(Holder(1)->realValue, -2.5);
    // A real argument goes to realValue and leaves intValue at 0.
    EXPECT_EQ(Holder(1)->intValue, 0);
    EXPECT_EQ(Holder(2)->intValue, 8);
    EXPECT_STREQ(Holder(3)->stringValue, "a\tb");
    EXPECT_EQ(Holder(4)->intValue, 12);
    EXPECT_EQ(Holder(5)->intValue, 5);
    for (size_t i = 0; i < offsets.size(); ++i)
        EXPECT_TRUE(Holder(i)->changed) << i;

    // Nothing changed since: the values are read again, the result is the
    // warning with the file's name.
    EXPECT_FALSE(ReparseModValues());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "MODVAL WARNING!");
    EXPECT_EQ(boxes[0].text, "WARNING: No file changes detected.  Files parsed: \r\n  " + path);
}

TEST_F(ModValSourceTest, BlankBeforeTheValueIsAParsingError)
{
    Source("int a = M(1);\nint b = M( 5);\n", {{0, 1}, {1, 2}});
    // The argument parsers accept no leading blank, so the second use fails and the message names
    // its line.
    EXPECT_EQ(ErrorAfterReparse(), "MODVAL ERROR | ERROR in " + path + " on line 2.  Parsing Error.");
    // The value before the error stays patched.
    EXPECT_EQ(Holder(0)->intValue, 1);
    EXPECT_FALSE(Holder(1)->changed);
}

TEST_F(ModValSourceTest, UnclosedQuoteIsAnError)
{
    Source("int a = M(1);\nconst char* s = \"open;\nint b;\n", {{0, 1}});
    EXPECT_EQ(ErrorAfterReparse(), "MODVAL ERROR | ERROR in " + path + " on line 2: Error parsing quotes");
}

TEST_F(ModValSourceTest, StringContinuedByBackslashGoesOn)
{
    Source("const char* s = \"one \\\n two\"; int a = M(4);\n", {{0, 2}});
    EXPECT_TRUE(ReparseModValues());
    EXPECT_EQ(Holder(0)->intValue, 4);
}

TEST_F(ModValSourceTest, CommentOpenAtTheEndIsAnError)
{
    Source("int a = M(1);\n/* open\nstill\n", {{0, 1}});
    EXPECT_EQ(ErrorAfterReparse(), "MODVAL ERROR | ERROR in " + path + " on line 3: Error parsing c comment");
}

TEST_F(ModValSourceTest, LineCommentContinuedToTheEndIsAnError)
{
    Source("int a = M(1);\n// goes on \\\n", {{0, 1}});
    // The backslash keeps the newline from closing the comment, so the text ends with the comment
    // still open.
    EXPECT_EQ(ErrorAfterReparse(), "MODVAL ERROR | ERROR in " + path + " on line 2: Error parsing c++ comment");
}

TEST_F(ModValSourceTest, MissingFileIsReported)
{
    Source("int a = M(1);\n", {{0, 1}});
    // The file is removed after its record has been registered, so it is still due for reading but
    // cannot be opened.
    std::remove(path.c_str());
    EXPECT_EQ(ErrorAfterReparse(), "MODVAL ERROR! | ERROR: Unable to open " + path + " for reparsing.");
}

// The program built with tunable uses: editing its source changes a value
// it gives, without a rebuild.
TEST(ModValProgramTest, EditedSourceChangesTheRunningProgramsValues)
{
    TestSupport::TempDir dir;
    std::string source;
    {
        FILE* f = std::fopen(TestSupport::ModValSource(), "rb");
        ASSERT_NE(f, nullptr);
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            source.append(chunk, n);
        std::fclose(f);
    }
    dir.Write("mod_val_program.cpp", source);
    std::string edited = source;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"M(42)", "M(57)"},
                                   {"M(-2.5f)", "M(0.25)"},
                                   {"M(\"tab\\there\")", "M(\"new \\\"text\\\"\")"}}) {
        const size_t at = edited.find(from);
        // Ends the test if the text is not in the program's source; replace would throw when given
        // npos as a position.
        ASSERT_NE(at, std::string::npos) << from;
        edited.replace(at, from.size(), to);
    }
    dir.Write("edited.cpp", edited);

    // The copy predates the program, so the first re-read finds no change.
    const auto result = TestSupport::RunProgram("cd '" + dir.Path() + "' && touch -d 2000-01-01 mod_val_program.cpp && '" +
                                                TestSupport::ModValProgram() + "' show reparse edit=edited.cpp reparse show");
    EXPECT_EQ(result.exitCode, 0);
    // The three edited values change between the first and the last line, while mask, second and
    // decoy keep theirs.
    EXPECT_EQ(result.output,
              "count=42 speed=-2.5 mask=31 label=[tab\there] second=7 decoy=6\n"
              "box MODVAL WARNING!: WARNING: No file changes detected.  Files parsed: \r\n  mod_val_program.cpp\n"
              "reparse false\n"
              "edit done\n"
              "reparse true\n"
              "count=57 speed=0.25 mask=31 label=[new \"text\"] second=7 decoy=6\n");
}

}  // namespace

namespace {

// Every cut and a run of damaged bytes of a source text parse to a result or
// an error, never past the text; records whose text the cut ends are none.
TEST_F(ModValTest, TruncatedAndCorruptedSourcesAndRecordsStayInBounds)
{
    const std::string source = "int a = M(0x1F); // M(2)\n"
                               "const char* s = \"x\\\"M(3)\"; float f = M(-2.5f);\n"
                               "/* M(4) */ auto t = M(\"a\\tb\");\n";
    RecordBuffer buffer;
    std::vector<size_t> records;
    for (int line = 1; line <= 3; ++line)
        records.push_back(buffer.Add("src.cpp" + std::to_string(line) + "," + std::to_string(line)));
    buffer.Scan();
    // The parser is called directly with this copy of the file's entry. RegisterModValue is not
    // called here, so the used flag is set by hand.
    ModValueFile file = GetModValueFiles().at("src.cpp");
    file.used = true;

    int errors = 0;
    for (size_t cut = 0; cut <= source.size(); ++cut) {
        std::string error;
        // The view ends at the cut while the source goes on behind it, so the parser has to go by
        // the view's length and cannot rely on a NUL.
        if (!ParseModValueSource("src.cpp", std::string_view(source).substr(0, cut), file, &error)) {
            ++errors;
            EXPECT_EQ(error.rfind("ERROR in src.cpp on line ", 0), 0u) << error;
        }
    }
    // Cuts inside a string, a comment or an argument have to fail; without this check the loop
    // would also pass if none did.
    EXPECT_GT(errors, 0);
    std::string error;
    ASSERT_TRUE(ParseModValueSource("src.cpp", source, file, &error)) << error;
    EXPECT_EQ(buffer.Holder(records[0])->intValue, 31);
    EXPECT_EQ(buffer.Holder(records[1])->realValue, -2.5);
    EXPECT_STREQ(buffer.Holder(records[2])->stringValue, "a\tb");

    // Puts each of seven bytes that matter to the parser at each position in turn. The result is
    // ignored, since damaged text may still parse; the call just has to return without leaving the
    // text.
    for (size_t at = 0; at < source.size(); ++at) {
        for (char bad : {'\0', '"', '\\', '(', '*', '/', '\n'}) {
            std::string damaged = source;
            damaged[at] = bad;
            ParseModValueSource("src.cpp", damaged, file, &error);
        }
    }

    // Records cut short: the scan ends at the range.
    for (size_t cut = 0; cut < 40; ++cut) {
        // Clears what the previous turn may have entered, since the buffer of that turn no longer
        // exists.
        ResetModValueState();
        RecordBuffer partial;
        partial.Add(std::string("long/path/src.cpp12,345").substr(0, cut), false);
        partial.Scan();
        EXPECT_TRUE(GetModValueFiles().empty()) << cut;
    }
}

}  // namespace
