/*
 * Checks the XML parser by turning the nodes it delivers into short text lines and comparing them,
 * together with the error text and the line number, with what is expected. Most tests go through
 * Parse, which reads the same bytes once from a file and once from memory and demands equal
 * results, so nearly every case covers both ways in. A document is opened first and then read node
 * by node until ReadNode returns false; whether that was the regular end or an error is asked
 * afterwards.
 */
#include <gtest/gtest.h>

#include "framework/resources/xml_parser.hpp"
#include "tests/framework/resources/pak_test_util.hpp"
#include "tests/support/temp_dir.hpp"

using Orvo::XMLNode;
using Orvo::XMLParser;
using TestSupport::TempDir;

namespace {

// Every element as one line: S name {k=v,...} | E name | T text | P target|rest
std::string Describe(const XMLNode& node)
{
    switch (node.type) {
    case XMLNode::kStart: {
        std::string out = "S " + node.value;
        // The attributes come out in name order, not in document order: x, y, z, w in the tag is
        // expected as w, x, y, z.
        for (const auto& [k, v] : node.attributes)
            out += " " + k + "=[" + v + "]";
        return out;
    }
    case XMLNode::kEnd: return "E " + node.value;
    case XMLNode::kText: return "T " + node.value;
    case XMLNode::kInstruction: return "P " + node.value + "|" + node.instruction;
    default: return "?";
    }
}

struct Result {
    std::vector<std::string> nodes;
    bool failed = false;
    std::string error;
    int line = 0;
};

// Every node of an opened document, and how the reading ended.
Result ReadXmlNodes(XMLParser& parser, bool opened)
{
    Result r;
    // A document that did not open is not read, but its error state is still collected below.
    if (opened) {
        // One node serves for the whole document, so each read must replace what the last one left
        // in it.
        XMLNode node;
        while (parser.ReadNode(&node))
            r.nodes.push_back(Describe(node));
    }
    r.failed = parser.Failed();
    r.error = parser.ErrorText();
    r.line = parser.LineNumber();
    return r;
}

Result ParseFile(const std::string& path)
{
    XMLParser parser;
    return ReadXmlNodes(parser, parser.OpenDocument(path));
}

Result ParseBytes(const std::string& bytes)
{
    XMLParser parser;
    // The result of opening is not looked at here; a failure would have to show in the error
    // fields that Parse compares.
    parser.OpenDocumentBytes("doc.xml", std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return ReadXmlNodes(parser, true);
}

// The document read from a file; read from memory it must give the same.
Result Parse(const std::string& bytes)
{
    TempDir dir;
    dir.Write("doc.xml", bytes);
    Result r = ParseFile(dir.File("doc.xml"));
    Result fromBytes = ParseBytes(bytes);
    // A mismatch is reported with the document's text but does not stop the test, and the file's
    // result is what the caller goes on to check.
    EXPECT_EQ(fromBytes.nodes, r.nodes) << bytes;
    EXPECT_EQ(fromBytes.error, r.error) << bytes;
    EXPECT_EQ(fromBytes.line, r.line) << bytes;
    return r;
}

// n nested elements "e" and their end tags.
std::string Nested(size_t n)
{
    std::string out;
    // "<e>" and "</e>" take 7 bytes together, so even a million elements are built without the
    // string growing again.
    out.reserve(7 * n);
    for (size_t i = 0; i < n; ++i)
        out += "<e>";
    for (size_t i = 0; i < n; ++i)
        out += "</e>";
    return out;
}

using Nodes = std::vector<std::string>;

std::string Utf16(const std::u16string& text, bool bigEndian)
{
    std::string out;
    // Works on 16-bit units, so a surrogate pair is written as its two halves in order. No
    // signature is added; the caller puts U+FEFF in the text.
    for (char16_t c : text) {
        char lo = char(c & 0xFF), hi = char(c >> 8);
        // '<' (0x003C) becomes 3C 00 or, big-endian, 00 3C. The braces matter: with parentheses
        // the two characters would be taken as a count and a fill character.
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

}  // namespace

TEST(XMLParser, SignaturesNeverShowUpInElements)
{
    // The same document without a signature, with the UTF-8 one and in both UTF-16 byte orders has
    // to give the same three nodes.
    const Nodes expected = {"S a x=[1]", "T t", "E a"};
    EXPECT_EQ(Parse("<a x=\"1\">t</a>").nodes, expected);
    EXPECT_EQ(Parse("\xEF\xBB\xBF<a x=\"1\">t</a>").nodes, expected);
    EXPECT_EQ(Parse(Utf16(u"\xFEFF<a x=\"1\">t</a>", false)).nodes, expected);
    EXPECT_EQ(Parse(Utf16(u"\xFEFF<a x=\"1\">t</a>", true)).nodes, expected);
    // Characters outside 8 bits: names and texts keep their low byte;
    // attribute values convert to 8-bit text or become empty.
    EXPECT_EQ(Parse("\xEF\xBB\xBF<a x=\"\xC3\xA9\" y=\"\xE4\xB8\x80\">\xC3\xA9</a>").nodes,
              (Nodes{"S a x=[\xE9] y=[]", "T \xE9", "E a"}));
    // A pair of UTF-16 surrogates is one character; a character above
    // U+F800 is an ordinary character and does not end the document.
    EXPECT_EQ(Parse(Utf16(u"\xFEFF<a x=\"\xD83D\xDE00\" y=\"\xFF01\">b</a>", false)).nodes,
              (Nodes{"S a x=[] y=[]", "T b", "E a"}));
}

TEST(XMLParser, EmptyElementsGiveAStartAndAnEnd)
{
    // A slash just before the end of the tag closes the element, even inside the quotes of the
    // last attribute. For "&amp;lt;/" the first decoding gives "&lt;/", the slash is taken off as
    // the closing mark, and the second decoding gives "<".
    struct Case {
        const char* xml;
        Nodes nodes;
    } cases[] = {
        {"<a/>", {"S a", "E a"}},
        {"<a />", {"S a", "E a"}},
        {"<a x=\"1\"/>", {"S a x=[1]", "E a"}},
        {"<a x=\"1\" />", {"S a x=[1]", "E a"}},
        {"<a x=\"v/\">", {"S a x=[v]", "E a"}},
        {"<a x=\"&amp;lt;/\">", {"S a x=[<]", "E a"}},  // the stripped value is decoded again
        {"<a x=1 y=two/>", {"S a x=[1] y=[two]", "E a"}},
        {"<r><a/><b/></r>", {"S r", "S a", "E a", "S b", "E b", "E r"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.xml).nodes, c.nodes) << c.xml;
}

TEST(XMLParser, TextAttributesInstructionsAndComments)
{
    // Runs of blanks in text shrink to one, blanks at its ends go, and text of blanks alone gives
    // no node. Single quotes do not delimit a value and stay in it, a repeated attribute keeps its
    // last value, and one without '=' is empty. An unknown entity such as "&zz;" leaves just the
    // ampersand.
    struct Case {
        const char* xml;
        Nodes nodes;
    } cases[] = {
        {"<a>  one\n  two   three \r\n</a>", {"S a", "T one two three", "E a"}},
        {"<a>  \n\t </a>", {"S a", "E a"}},
        {"<a x=\"1 > 2\" y = 'q' z=bare w=\"a=b\">", {"S a w=[a=b] x=[1 > 2] y=['q'] z=[bare]"}},
        {"<a x=\"1\" x=\"2\" flag>", {"S a flag=[] x=[2]"}},
        {"<a t=\"&lt;&amp;&gt;&quot;&apos;&nbsp;&cr;&zz;\">", {"S a t=[<&>\"' \n&]"}},
        {"<a>x &gt; y &amp; z</a>", {"S a", "T x > y & z", "E a"}},
        {"<?xml version=\"1.0\"?><a/>", {"P xml| version=\"1.0\"", "S a", "E a"}},
        {"<?target?>", {"P target|"}},
        {"<!-- note --><a><!-- x > y --></a>", {"S a", "E a"}},
        {"<a><!-- x -> y - > z --><b/></a>", {"S a", "S b", "E b", "E a"}},  // only "-->" ends it
        // A comment needs no blank after "<!--", nor before "-->".
        {"<!--x--><a/>", {"S a", "E a"}},
        {"<a><!--x--><!--a>b\"c--><!----><b/></a>", {"S a", "S b", "E b", "E a"}},
        {"<a><!--<b>--></a>", {"S a", "E a"}},
        // Declarations are skipped whole, quoted '>' and internal subsets too.
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE data SYSTEM \"a>b.dtd\">\n<a/>", {"P xml| version=\"1.0\"", "S a", "E a"}},
        {"<!DOCTYPE a [ <!ENTITY x 'y>'> <!-- ] --> ]><a>t</a>", {"S a", "T t", "E a"}},
        {"<a><!ELEMENT b ANY><b/></a>", {"S a", "S b", "E b", "E a"}},
        {"say \"<b>\" now<a/>", {"T say \"<b>\" now", "S a", "E a"}},  // quotes hide tags in text
        {"end text", {}},  // text cut by the end of the file is an error
    };
    for (const Case& c : cases) {
        Result r = Parse(c.xml);
        // Compares the nodes alone, because some of these documents leave their root open and
        // therefore end in an error after the nodes listed.
        EXPECT_EQ(r.nodes, c.nodes) << c.xml;
    }
}

TEST(XMLParser, SectionsTrackTheOpenTags)
{
    TempDir dir;
    dir.Write("doc.xml", "<a><b><c/></b></a>");
    XMLParser parser;
    ASSERT_TRUE(parser.OpenDocument(dir.File("doc.xml")));
    XMLNode node;
    std::vector<std::string> sections;
    while (parser.ReadNode(&node))
        sections.push_back(node.section);
    // A start tag reports the path of its parents, an end tag the path including itself: "<c/>"
    // starts in "a/b" and ends in "a/b/c".
    EXPECT_EQ(sections, (std::vector<std::string>{"", "a", "a/b", "a/b/c", "a/b", "a"}));
    EXPECT_FALSE(parser.Failed());
}

TEST(XMLParser, ErrorsAndLineNumbers)
{
    struct Case {
        std::string xml;
        std::string error;
        int line;
    } cases[] = {
        {"<a>\n\n<b <c>", "Unexpected '<'", 3},
        {"<a>\r\n\r\n</b>", "End 'b' Doesn't Match Start 'a'", 3},
        {"</a>", "Unexpected End", 1},
        {"<a>\n1 > 2</a>", "Unexpected '>'", 2},
        {"<a x=\"1\"", "Unexpected End of File", 1},
        {"<a>text", "Unexpected End of File", 1},
        // A document without a root, or whose root is never closed, is cut short.
        {"", "Unexpected End of File", 1},
        {" \n\t\r\n ", "Unexpected End of File", 3},
        {"<?xml version=\"1.0\"?>\n<!-- only this -->\n", "Unexpected End of File", 3},
        {"<a>\n<b></b>\n", "Unexpected End of File", 3},
        {"<a><b/>", "Unexpected End of File", 1},
        {"<!DOCTYPE a>\n", "Unexpected End of File", 2},
        {"<!DOCTYPE a [\n<!ENTITY x \"y\">\n", "Unexpected End of File", 3},
        {"<!DOCTYPE a SYSTEM \"x>\n<a/>", "Unexpected End of File", 2},
        {std::string("<a>\x01</a>"), "Illegal Character", 1},
        {"<a>\n\x1f</a>", "Illegal Character", 2},
        // An undecodable sequence is reported as such, inside an element too.
        {"\xEF\xBB\xBF<a x=\"\xC0\x80\">", "Illegal Character", 1},
        {"\xEF\xBB\xBF<a>\n\xED\xA0\x80</a>", "Illegal Character", 2},
        {"\xEF\xBB\xBF\xFF", "Illegal Character", 1},
        {"\xEF\xBB\xBF<a>\xE2\x82", "Illegal Character", 1},
        // "<!--->" does not close the comment it opens.
        {"<a><!--->\n</a>", "Unexpected End of File", 2},
    };
    for (const Case& c : cases) {
        Result r = Parse(c.xml);
        EXPECT_TRUE(r.failed) << c.xml;
        EXPECT_EQ(r.error, c.error) << c.xml;
        EXPECT_EQ(r.line, c.line) << c.xml;
    }
    Result clean = Parse("<a/>\n\n");
    EXPECT_FALSE(clean.failed);
    EXPECT_EQ(clean.line, 3);

    XMLParser parser;
    EXPECT_FALSE(parser.OpenDocument("/nonexistent/doc.xml"));
    EXPECT_EQ(parser.ErrorText(), "Unable to open file /nonexistent/doc.xml");
    // No line was ever read, hence 0 and not 1. Reading from a parser that failed to open must
    // simply return false.
    EXPECT_EQ(parser.LineNumber(), 0);
    XMLNode node;
    EXPECT_FALSE(parser.ReadNode(&node));
}

TEST(XMLParser, ReadsDocumentsFromThePakArchive)
{
    TempDir dir;
    dir.Write("x.pak", MakePak({{"xmltest\\doc.xml", "\xEF\xBB\xBF<r a=\"1\">\r\n<i/>\r\n</r>"}}));
    ASSERT_TRUE(gPakInterface->MountPakFile(dir.File("x.pak")));
    // The name differs from the stored one in its slash and its case and still has to be found.
    Result r = ParseFile("xmltest/DOC.xml");
    EXPECT_EQ(r.nodes, (Nodes{"S r a=[1]", "S i", "E i", "E r"}));
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.line, 3);
}

TEST(XMLParser, TruncatedAndCorruptedDocumentsFailCleanly)
{
    // Mixes a signature, an instruction, a comment, attributes, a two-byte character and an
    // entity, so that the cuts and changes below land in many different parser states.
    const std::string good =
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<ResourceManifest>\n<!-- c -->\n"
        "<Resources id=\"Game\"><Image path=\"a\xC3\xA9.png\" rows=\"2\"/>text &amp; more</Resources>\n"
        "</ResourceManifest>\n";
    // (The last byte is a line feed after the closing root tag.)
    for (size_t length = 0; length + 1 < good.size(); ++length) {
        // The loop leaves out the cut that loses just the final line feed, since that document is
        // still complete.
        Result r = Parse(good.substr(0, length));
        // A cut document never reaches the closing root tag, and says so.
        EXPECT_TRUE(r.nodes.empty() || r.nodes.back() != "E ResourceManifest") << length;
        EXPECT_TRUE(r.failed) << length;
        EXPECT_FALSE(r.error.empty()) << length;
    }
    // A fixed seed makes the 200 damaged documents the same in each run, so a failure can be
    // repeated.
    uint32_t seed = 99;
    for (int round = 0; round < 200; ++round) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i) {
            // Unsigned arithmetic wraps at 32 bits by definition. Position and value are taken
            // from the higher bits because the lowest bits of such a generator repeat after a few
            // steps.
            seed = seed * 1103515245 + 12345;
            bytes[(seed >> 8) % bytes.size()] = char(seed >> 24);
        }
        Result r = Parse(bytes);
        // Some damaged documents still parse, which is allowed; a failure must carry a message,
        // and Parse has already compared the two ways of reading.
        if (r.failed) {
            EXPECT_FALSE(r.error.empty());
        }
    }
}

TEST(XMLParser, NestingIsLimited)
{
    const int limit = XMLParser::kMaxDepth;
    Result deepest = Parse(Nested(size_t(limit)));
    EXPECT_FALSE(deepest.failed) << deepest.error;
    // Each element gives a start and an end node.
    EXPECT_EQ(deepest.nodes.size(), size_t(2 * limit));

    const std::string tooDeep = "Elements Nested Deeper Than " + std::to_string(limit);
    // One level too many and a million levels must stop at the same place: the allowed start tags
    // are delivered and the next one fails.
    for (size_t depth : {size_t(limit) + 1, size_t(1000000)}) {
        Result r = Parse(Nested(depth));
        EXPECT_TRUE(r.failed) << depth;
        EXPECT_EQ(r.error, tooDeep) << depth;
        EXPECT_EQ(r.nodes.size(), size_t(limit)) << depth;
    }

    // The open tags' names together: at most kMaxSectionLength characters.
    const size_t longest = XMLParser::kMaxSectionLength;
    // The '/' between the names counts too. With a limit of 10, names of 5 and 4 characters make 5
    // + 1 + 4 = 10 and fit, while 5 + 1 + 5 = 11 does not.
    const std::string name(longest / 2, 'n');
    Result fits = Parse("<" + name + "><" + name.substr(1) + "/></" + name + ">");
    EXPECT_FALSE(fits.failed) << fits.error;
    Result tooLong = Parse("<" + name + "><" + name + "/></" + name + ">");
    EXPECT_TRUE(tooLong.failed);
    EXPECT_EQ(tooLong.error, "Open Element Names Longer Than " + std::to_string(longest) + " Characters");
    // The outer start tag was delivered before the inner name went over the limit.
    EXPECT_EQ(tooLong.nodes.size(), 1u);
    // A single open name needs no separator and may use the whole length.
    EXPECT_FALSE(Parse("<" + std::string(longest, 'n') + "/>").failed);
    Result oneTooLong = Parse("<" + std::string(longest + 1, 'n') + "/>");
    EXPECT_EQ(oneTooLong.error, tooLong.error);
}
