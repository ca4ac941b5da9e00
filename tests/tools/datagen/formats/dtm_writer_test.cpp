#include <gtest/gtest.h>

#include <string>

#include "tools/datagen/formats/dtm_writer.hpp"

using DataGen::Bytes;
using DataGen::DtmNode;

namespace {

// Hand-written pieces of the expected file.
void Raw(Bytes& out, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        out.push_back(uint8_t(b));
}
void Text(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }
void Name24(Bytes& out, const std::string& name)
{
    Text(out, name);
    out.insert(out.end(), 24 - name.size(), 0);
}

}  // namespace

TEST(DataGenDtm, SmallDatabaseIsByteExact)
{
    Bytes expected;
    // Header: 12 bytes of the writer's own, then the directory at 36 with
    // one entry, the image table at 146 (44 bytes), the text table at 190
    // (53 bytes).
    Text(expected, "ORVO UI DTM1");
    Raw(expected, {36, 0, 0, 0, 1, 0, 0, 0, 146, 0, 0, 0, 44, 0, 0, 0, 190, 0, 0, 0, 53, 0, 0, 0});
    // Directory: "T" at 68, 78 bytes.
    Name24(expected, "T");
    Raw(expected, {68, 0, 0, 0, 78, 0, 0, 0});
    // Tree "T": kind 1, subtype 0, one property, one child.
    Name24(expected, "T");
    Raw(expected, {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0});
    Raw(expected, {1, 0, 1, 0});
    Text(expected, "ab");
    // Its child "C": kind 3, subtype 2, nothing inside.
    Name24(expected, "C");
    Raw(expected, {3, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0});
    // Image table: one property per entry, one entry.
    Name24(expected, "images");
    Raw(expected, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0});
    Raw(expected, {3, 0, 1, 0});
    Text(expected, "keyK");
    // Text table: two properties per entry, one entry.
    Name24(expected, "texts");
    Raw(expected, {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0});
    Raw(expected, {3, 0, 1, 0});
    Text(expected, "keyk");
    Raw(expected, {4, 0, 1, 0});
    Text(expected, "textt");
    ASSERT_EQ(expected.size(), 243u);

    DataGen::DtmWriter writer;
    DtmNode tree{"T", 1, 0, {{"a", "b"}}, {}};
    tree.children.push_back(DtmNode{"C", 3, 2, {}, {}});
    writer.AddTree(tree);
    writer.AddImage({{"key", "K"}});
    writer.AddText("k", "t");
    Bytes written;
    std::string error;
    ASSERT_TRUE(writer.Write(written, &error)) << error;
    EXPECT_EQ(written, expected);
}

TEST(DataGenDtm, RefusesWhatTheFormatCannotHold)
{
    struct Case {
        const char* what;
        DataGen::DtmWriter writer;
    };
    Case cases[4];
    cases[0].what = "no tree";
    cases[1].what = "a 24-character name";
    cases[1].writer.AddTree(DtmNode{std::string(24, 'n'), 1, 0, {}, {}});
    cases[2].what = "image entries of different sizes";
    cases[2].writer.AddTree(DtmNode{"T", 1, 0, {}, {}});
    cases[2].writer.AddImage({{"key", "a"}, {"path", "a.png"}});
    cases[2].writer.AddImage({{"key", "b"}});
    cases[3].what = "a value beyond 16 bits";
    cases[3].writer.AddTree(DtmNode{"T", 1, 0, {{"_str", std::string(65536, 'v')}}, {}});
    for (Case& c : cases) {
        Bytes out;
        std::string error;
        EXPECT_FALSE(c.writer.Write(out, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // 23 characters still fit.
    DataGen::DtmWriter fits;
    fits.AddTree(DtmNode{std::string(23, 'n'), 1, 0, {}, {}});
    Bytes out;
    std::string error;
    EXPECT_TRUE(fits.Write(out, &error)) << error;
}
