// Naming crash addresses from a linker map built in the test.
#include <string>

#include <gtest/gtest.h>

#include "framework/crash/map_file.hpp"

namespace {

using Orvo::LinkerMap;

// A symbol line: " SSSS:OOOOOOOO" padded to column 21, the name, a space and
// the rest of the line.
std::string SymbolLine(const char* address, const std::string& name)
{
    std::string line = std::string(" ") + address;
    line.resize(21, ' ');
    return line + name + "  00401000 f   main.obj";
}

// One entry of a line-number row: 20 columns.
std::string LineEntry(int line, const char* address)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%6d %s", line, address);
    return text;
}

std::string LineRow(const std::string& a, const std::string& b, const std::string& c, const std::string& d)
{
    return a + b + c + d;
}

std::string SampleMap()
{
    return " Address         Publics by Value              Rva+Base       Lib:Object\r\n"
           "\r\n" +
           SymbolLine("0001:00001000", "_main") + "\r\n" + SymbolLine("0001:00002000", "_ZN4Orvo4Game6UpdateEv") +
           "\r\n" + SymbolLine("0002:00000010", "_gTable") + "\r\n" + "Line numbers for main.obj(C:\\src\\main.cpp) segment .text\r\n" +
           LineRow(LineEntry(10, "0001:00001000"), LineEntry(12, "0001:00001008"), LineEntry(15, "0001:00002000"),
                   LineEntry(16, "0001:00002004")) +
           "\r\n";
}

TEST(LinkerMapTest, ParsesSymbolsAndLineNumbers)
{
    LinkerMap map;
    map.Parse(SampleMap());
    ASSERT_EQ(map.Symbols().size(), 3u);
    EXPECT_EQ(map.Symbols().at({1, 0x1000}), "_main");
    EXPECT_EQ(map.Symbols().at({2, 0x10}), "_gTable");
    ASSERT_EQ(map.Lines().size(), 4u);
    EXPECT_EQ(map.Lines().at({1, 0x1008}).file, "C:\\src\\main.cpp");
    EXPECT_EQ(map.Lines().at({1, 0x1008}).line, 12);
}

TEST(LinkerMapTest, ReportAddressesBecomeNamesAndLines)
{
    LinkerMap map;
    map.Parse(SampleMap());
    struct Case {
        std::string report, expected;
    } cases[] = {
        // Inside a symbol: its name, the distance, and the nearest line.
        {"Logical Address: 0001:00001010\r\n", "Logical Address: _main+0x10\r\n    C:\\src\\main.cpp line 12 +0x8\r\n"},
        // Exactly on a symbol: no distance; a mangled name is demangled.
        {"x 0001:00002000 y", "x Orvo::Game::Update()\r\n    C:\\src\\main.cpp line 15 +0x0 y"},
        // A section without lines gives the symbol alone.
        {"0002:00000014", "_gTable+0x4"},
        // Below the section's first symbol, another section, not hex: unchanged.
        {"0001:00000FFF 0003:00000000 00G1:00001000 time 00:00:05", "0001:00000FFF 0003:00000000 00G1:00001000 time 00:00:05"},
        // At the end of the report the offset is shorter; nothing runs past.
        {"at 0002:0010", "at _gTable"},
        {"at 0002:", "at 0002:"},
    };
    for (const Case& c : cases) {
        std::string report = c.report;
        map.Symbolise(report);
        EXPECT_EQ(report, c.expected) << c.report;
    }
}

TEST(LinkerMapTest, InsertedTextIsNotSearchedAgain)
{
    // A symbol whose own name looks like an address.
    LinkerMap map;
    map.Parse(SymbolLine("0001:00001000", "0001:00001000") + "\n");
    std::string report = "0001:00001000 0001:00001004";
    map.Symbolise(report);
    EXPECT_EQ(report, "0001:00001000 0001:00001000+0x4");
}

TEST(LinkerMapTest, LineNumbersWithoutClosingParenthesisTakeTheRest)
{
    LinkerMap map;
    map.Parse("Line numbers for x.obj(D:\\a b.cpp segment .text\n" +
              LineRow(LineEntry(7, "0001:00000100"), LineEntry(8, "0001:00000104"), LineEntry(9, "0001:00000108"),
                      LineEntry(10, "0001:0000010C")) +
              "\n");
    ASSERT_EQ(map.Lines().count({1, 0x104}), 1u);
    EXPECT_EQ(map.Lines().at({1, 0x104}).file, "D:\\a b.cpp segment .text");
}

TEST(LinkerMapTest, BrokenMapsAreReadWithoutHarm)
{
    const std::string full = SampleMap();
    for (size_t cut = 0; cut < full.size(); cut += 7) {
        LinkerMap map;
        map.Parse(full.substr(0, cut));
        std::string report = "Logical Address: 0001:00001010\r\n";
        map.Symbolise(report);
        EXPECT_FALSE(report.empty());
    }
    LinkerMap map;
    std::string junk(5000, ':');
    junk += "\n 0001:zzzzzzzz       x y\n" + std::string(80, 'F') + "\n";
    map.Parse(junk);
    EXPECT_TRUE(map.Symbols().empty());
    std::string report = junk;
    map.Symbolise(report);
    EXPECT_EQ(report, junk);
}

}  // namespace
