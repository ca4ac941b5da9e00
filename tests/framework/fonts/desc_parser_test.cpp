/*
 * Feeds description text to a DescParser subclass that records what reaches it, and checks the
 * statements, their line numbers, the values and the error messages. Load writes the text to a
 * temporary file, runs a fresh parser over it and returns copies of the records, so a test can
 * look at them after parser and file are gone. The conversion tests skip the file: they hand
 * single statements to a parser and keep its defines from one call to the next. The last test
 * reads through the mounted archive and then loads truncated and altered text.
 */
#include <gtest/gtest.h>

#include "framework/fonts/desc_parser.hpp"
#include "tests/framework/resources/pak_test_util.hpp"
#include "tests/support/temp_dir.hpp"

using namespace Orvo;
using TestSupport::TempDir;

namespace {

// Records every statement with its line; "Define name value" defines a
// value; "Fail" fails with a message.
class RecordingParser : public DescParser {
public:
    // Returning false ends the load: in "A; Fail; B;" the statement B is never executed.
    bool ExecuteStatement(ListDataElement* statement) override
    {
        const auto& args = statement->mElementVector;
        std::string command = ElementToText(args[0]);
        if (command == "Define" && args.size() == 3) {
            ListDataElement value;
            ListDataElement source;
            // ExpandDefines works on a list here, so the single argument is wrapped in one, and
            // the expanded value is then element 0 of the result.
            source.mElementVector.push_back(args[2]->Clone());
            if (!ExpandDefines(source, &value))
                return false;
            // Cloned because the local list goes away at the end of this block, while the define
            // has to outlast it.
            SetDefine(ElementToText(args[1]), value.mElementVector[0]->Clone());
        }
        // Leaves before the statement is recorded, so a Fail never counts in the statements. A
        // Define does go on to be recorded.
        if (command == "Fail")
            return ReportError("failed");
        statements.push_back(ElementToText(statement));
        lines.push_back(GetCurrentLine());
        return true;
    }

    std::vector<std::string> statements;
    std::vector<int> lines;
};

struct Loaded {
    bool ok = false;
    std::vector<std::string> statements;
    std::vector<int> lines;
    std::string error;
};

Loaded Load(const std::string& text)
{
    TempDir dir;
    dir.Write("font.txt", text);
    RecordingParser parser;
    Loaded r;
    r.ok = parser.LoadDescriptionFile(dir.File("font.txt"));
    r.statements = parser.statements;
    r.lines = parser.lines;
    r.error = parser.GetLastError();
    // The line and the current statement are cleared when a load ends, also after an error. This
    // runs for each text that goes through here, the damaged ones included.
    EXPECT_EQ(parser.GetCurrentLine(), 0);
    EXPECT_TRUE(parser.GetCurrentStatement().empty());
    return r;
}

using Strings = std::vector<std::string>;

}  // namespace

TEST(DescParser, SplitsStatementsAndSkipsComments)
{
    // Commas separate words as blanks do, and empty statements between semicolons are not passed
    // on. A # inside a word, as in x#y, is kept as text. The last statement runs without its
    // semicolon.
    Loaded r = Load(
        "# a comment line\n"
        "  Cmd a,b , c;;  ;\n"
        "Cmd (a (b c)) d;\r\n"
        "Two\n"
        "  lines x#y\n"
        "  # comment inside the statement\n"
        "  end; # after a statement\n"
        "Q 'semi;colon' \"say \\\"hi\\\"\";\n"
        "Last without semicolon");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.statements, (Strings{"(Cmd, a, b, c)", "(Cmd, (a, (b, c)), d)", "(Two, lines, x#y, end)",
                                     "(Q, 'semi;colon', \"say \"hi\"\")", "(Last, without, semicolon)"}));
    EXPECT_EQ(r.lines, (std::vector<int>{2, 3, 4, 8, 9}));
}

TEST(DescParser, TokenizerErrorsStopTheLoad)
{
    struct Case {
        const char* text;
        const char* error;
        // The number of statements recorded before the error. Statements run as they are read, so
        // A has already run when a later one is found to be malformed. An open quote swallows the
        // semicolons after it, so B and C in that case are part of the quoted word.
        size_t ran;
    } cases[] = {
        {"A;Cmd a(b);B;", "Unexpected List Start", 1},
        {"Cmd a);", "Unexpected List End", 0},
        {"Cmd (a;", "Unterminated List", 0},
        {"(a b);", "Missing Command", 0},
        {"A; Cmd 'open; B; C;", "Unterminated Single Quotes", 1},
        {"Cmd \"open;", "Unterminated Double Quotes", 0},
        {"A; Fail; B;", "failed", 1},
    };
    for (const Case& c : cases) {
        Loaded r = Load(c.text);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_EQ(r.statements.size(), c.ran) << c.text;
    }
    // Nesting deep enough to exhaust the stack is refused.
    Loaded deep = Load("Cmd " + std::string(100000, '(') + ";");
    EXPECT_FALSE(deep.ok);
    EXPECT_EQ(deep.error, "Lists Nested Too Deeply");
    // 200 levels must still load, so the nesting limit lies above that.
    EXPECT_TRUE(Load("Cmd " + std::string(200, '(') + std::string(200, ')') + ";").ok);

    RecordingParser parser;
    // A file that cannot be opened fails with an empty message, unlike a malformed one.
    EXPECT_FALSE(parser.LoadDescriptionFile("/nonexistent/font.txt"));
    EXPECT_EQ(parser.GetLastError(), "");
}

TEST(DescParser, QuotesAndBackslashes)
{
    RecordingParser p;
    ListDataElement list;
    // The parser sees a\,b and \(x: a backslash turns a separator or parenthesis into an ordinary
    // character of the word. Quotes stay on the word until StripQuotes takes them off.
    ASSERT_TRUE(p.SplitIntoList("Cmd 'a b' a\\,b \\(x 'it''s'", &list, false, nullptr));
    ASSERT_EQ(list.mElementVector.size(), 5u);
    EXPECT_EQ(DescParser::ElementToText(list.mElementVector[1]), "'a b'");
    EXPECT_EQ(DescParser::ElementToText(list.mElementVector[2]), "a,b");
    EXPECT_EQ(DescParser::ElementToText(list.mElementVector[3]), "(x");
    // The expected texts fit one rule: a quote directly after another quote stands for itself, the
    // opening one included. So '' gives one quote and '''' gives three, while the closing quote of
    // 'it''s' follows an s and gives nothing.
    EXPECT_EQ(DescParser::StripQuotes("'it''s'"), "it's");
    EXPECT_EQ(DescParser::StripQuotes("''"), "'");
    EXPECT_EQ(DescParser::StripQuotes("''''"), "'''");
    EXPECT_EQ(DescParser::StripQuotes("\"a'b\""), "a'b");
    EXPECT_EQ(DescParser::StripQuotes("plain'"), "plain'");

    struct Case {
        const char* word;
        // The first character decides: a digit, a sign or a quote makes a literal, whatever
        // follows, so +x is one and .5 is not.
        bool literal;
    } cases[] = {{"12", true}, {"-1", true}, {"+x", true}, {"'q'", true}, {"\"q\"", true},
                 {"name", false}, {"", false}, {".5", false}};
    for (const Case& c : cases)
        EXPECT_EQ(DescParser::IsLiteral(c.word), c.literal) << c.word;
}

TEST(DescParser, DefinesAndConversions)
{
    RecordingParser p;
    ASSERT_TRUE(p.ParseStatementText("Define Sizes (10 0x20 -3)"));
    ASSERT_TRUE(p.ParseStatementText("Define name 'Arial Bold'"));
    ASSERT_TRUE(p.ParseStatementText("Define Nested ((1 2) 3)"));
    ASSERT_TRUE(p.ParseStatementText("Define reals (1.5 -2 3x 4)"));
    ASSERT_NE(p.FindDefine("sizes"), nullptr);  // names in any case
    EXPECT_EQ(p.FindDefine("missing"), nullptr);

    auto parse = [&](const std::string& text) {
        auto* list = new ListDataElement();
        EXPECT_TRUE(p.SplitIntoList(text, list, false, nullptr));
        return std::unique_ptr<ListDataElement>(list);
    };
    // Borrows the element from the list, which must therefore outlive its use.
    auto arg = [](const std::unique_ptr<ListDataElement>& l, size_t i) { return l->mElementVector[i]; };

    // Element 0 is the command, so the arguments count from 1: SIZES is 1 and undefined is 8. The
    // lone comma in the list adds no element.
    auto stmt = parse("Cmd SIZES name (name 5 'x y' ,) Nested plain 'quoted' (a b) undefined");
    std::vector<int> ints;
    EXPECT_TRUE(p.ValueToInts(arg(stmt, 1), &ints));
    EXPECT_EQ(ints, (std::vector<int>{10, 32, -3}));
    std::string text;
    EXPECT_TRUE(p.ValueToString(arg(stmt, 2), &text));
    EXPECT_EQ(text, "Arial Bold");
    // ValueToString takes a bare word without a define as its own text; ValueToStrings below
    // refuses such a word.
    EXPECT_TRUE(p.ValueToString(arg(stmt, 5), &text));
    EXPECT_EQ(text, "plain");
    EXPECT_TRUE(p.ValueToString(arg(stmt, 6), &text));
    EXPECT_EQ(text, "quoted");
    EXPECT_FALSE(p.ValueToString(arg(stmt, 1), &text));  // a defined list
    EXPECT_FALSE(p.ValueToString(arg(stmt, 3), &text));  // a list
    // A failed conversion clears the output, which still held "quoted".
    EXPECT_TRUE(text.empty());

    std::vector<std::string> strings;
    EXPECT_TRUE(p.ValueToStrings(arg(stmt, 3), &strings));
    EXPECT_EQ(strings, (Strings{"Arial Bold", "5", "x y"}));
    EXPECT_FALSE(p.ValueToStrings(arg(stmt, 4), &strings));  // holds a list
    EXPECT_TRUE(strings.empty());
    EXPECT_FALSE(p.ValueToStrings(arg(stmt, 2), &strings));  // a defined word
    EXPECT_FALSE(p.ValueToStrings(arg(stmt, 8), &strings));
    EXPECT_EQ(p.GetLastError(), "Unable to Dereference \"undefined\"");
    EXPECT_FALSE(p.ValueToStrings(arg(stmt, 7), &strings));  // a, b are undefined names
    EXPECT_EQ(p.GetLastError(), "Unable to Dereference \"a\"");

    ListDataElement out;
    EXPECT_TRUE(p.ValueToList(arg(stmt, 4), &out));
    EXPECT_EQ(DescParser::ElementToText(&out), "((1, 2), 3)");
    EXPECT_TRUE(p.ValueToList(arg(stmt, 1), &out));  // replaces the children
    EXPECT_EQ(DescParser::ElementToText(&out), "(10, 0x20, -3)");
    EXPECT_FALSE(p.ValueToList(arg(stmt, 2), &out));
    EXPECT_FALSE(p.ValueToList(arg(stmt, 8), &out));

    std::vector<double> reals;
    auto more = parse("Cmd reals (1 x2 3) (0.25)");
    EXPECT_FALSE(p.ValueToDoubles(arg(more, 1), &reals));  // "3x" is not a number
    // Conversion stops at 3x and keeps the numbers before it; the 4 is not reached.
    EXPECT_EQ(reals, (std::vector<double>{1.5, -2.0}));
    EXPECT_TRUE(p.ValueToDoubles(arg(more, 3), &reals));
    EXPECT_EQ(reals, (std::vector<double>{0.25}));
    ListDataElement noDefine;
    noDefine.mElementVector.push_back(new SingleDataElement("1"));
    noDefine.mElementVector.push_back(new SingleDataElement("'2'"));
    EXPECT_TRUE(p.ValueToInts(&noDefine, &ints));
    EXPECT_EQ(ints, (std::vector<int>{1, 2}));

    // A name defined again replaces its value.
    ASSERT_TRUE(p.ParseStatementText("Define NAME 'Other'"));
    // The statement was split before the redefinition and holds only the word, which is looked up
    // at each conversion.
    EXPECT_TRUE(p.ValueToString(arg(stmt, 2), &text));
    EXPECT_EQ(text, "Other");
}

TEST(DescParser, ListCopiesAreDeep)
{
    ListDataElement a;
    auto* inner = new ListDataElement();
    inner->mElementVector.push_back(new SingleDataElement("x"));
    a.mElementVector.push_back(inner);
    ListDataElement b(a);
    // Changes the original after the copy was made, so b must still show x, while the clone taken
    // later shows the change.
    static_cast<SingleDataElement*>(inner->mElementVector[0])->mString = "changed";
    EXPECT_EQ(DescParser::ElementToText(&b), "((x))");
    ListDataElement c;
    c.mElementVector.push_back(new SingleDataElement("old"));
    c = b;
    EXPECT_EQ(DescParser::ElementToText(&c), "((x))");
    std::unique_ptr<DataElement> clone(a.Clone());
    EXPECT_EQ(DescParser::ElementToText(clone.get()), "((changed))");
}

TEST(DescParser, ReadsDescriptionsFromThePakArchiveAndSurvivesDamage)
{
    TempDir dir;
    dir.Write("d.pak", MakePak({{"desctest\\font.txt", "A 1;\r\nB (2 3);\r\n"}}));
    ASSERT_TRUE(gPakInterface->MountPakFile(dir.File("d.pak")));
    RecordingParser parser;
    // Found although the archive stores the name in lower case with a backslash.
    EXPECT_TRUE(parser.LoadDescriptionFile("DescTest/Font.txt"));
    EXPECT_EQ(parser.statements, (Strings{"(A, 1)", "(B, (2, 3))"}));
    EXPECT_EQ(parser.lines, (std::vector<int>{1, 2}));

    const std::string good = "Define X (1 'a;b' \"c\\\"d\");\n# note\nLayer X (2 (3 4)) 'e''f';\nEnd\n";
    // Runs up to and including the full length. The result is ignored: what counts is that the
    // load returns and leaves the parser's state cleared.
    for (size_t length = 0; length <= good.size(); ++length)
        Load(good.substr(0, length));
    uint32_t seed = 5;
    for (int round = 0; round < 200; ++round) {
        std::string bytes = good;
        // A fixed seed with wrapping 32-bit arithmetic damages the same bytes on each run. The
        // first round gives 1222621274, which writes an H (72) at index 56 of the 64 bytes, over
        // the f in 'e''f'.
        seed = seed * 1103515245 + 12345;
        bytes[(seed >> 8) % bytes.size()] = char(seed >> 24);
        Loaded r = Load(bytes);
        // An altered byte can still leave a valid text, so success is allowed, but a failure needs
        // a message.
        if (!r.ok) {
            EXPECT_FALSE(r.error.empty());
        }
    }
}
