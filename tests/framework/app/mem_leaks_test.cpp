/*
 * Checks the report of allocations that the leak tracker still holds: entries sorted by address,
 * then a total, with the same text copied to a debug log. The tracker is shared by the tests, so
 * the LeakReport fixture empties it around each one, and it points ORVO_DEBUG_LOG at a file in its
 * own temporary folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "framework/app/mem_leaks.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

class LeakReport : public testing::Test {
protected:
    void SetUp() override
    {
        LeakTrackerClear();
        setenv("ORVO_DEBUG_LOG", dir.File("debug.log").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("ORVO_DEBUG_LOG");
        LeakTrackerClear();
    }
    TestSupport::TempDir dir;
};

}  // namespace

TEST_F(LeakReport, ListsAllocationsInAddressOrderWithTotal)
{
    char block[16] = {};
    // The addresses lie in one array, so their order is known, and they are added out of order on
    // purpose. The sizes are just figures to report and need not fit the block.
    LeakTrackerAdd(block + 8, 1, "widget.cpp", 42);
    LeakTrackerAdd(block, 2048, "image.cpp", 7);
    LeakTrackerAdd(block + 4, 100, "gone.cpp", 1);
    LeakTrackerRemove(block + 4);
    LeakTrackerRemove(block + 12);  // unknown: ignored
    ASSERT_TRUE(WriteLeakReport(dir.File("mem_leaks.txt")));

    std::string body = "image.cpp(7) : Leak 2048 bytes\n"
                       "widget.cpp(42) : Leak 1 byte\n"
                       "-----------------------------------------------------------\n"
                       "Total Unfreed: 2049 bytes (2KB)\n\n";
    std::string file = dir.Read("mem_leaks.txt");
    std::regex header(R"(Memory Leak Report for [A-Z][a-z]{2} [A-Z][a-z]{2} [ 123]\d \d\d:\d\d:\d\d \d{4}\n\n)");
    std::smatch match;
    // The match has to begin at the start of the file, so everything after it can be compared
    // exactly.
    ASSERT_TRUE(std::regex_search(file, match, header, std::regex_constants::match_continuous)) << file;
    EXPECT_EQ(file.substr(match.length()), body);
    EXPECT_EQ(dir.Read("debug.log"), "\n" + file) << "the debug output gets the same lines";
}

TEST_F(LeakReport, EmptyReportAndUnwritableFile)
{
    ASSERT_TRUE(WriteLeakReport(dir.File("mem_leaks.txt")));
    std::string file = dir.Read("mem_leaks.txt");
    EXPECT_NE(file.find("\n\n-----------------------------------------------------------\n"
                        "Total Unfreed: 0 bytes (0KB)\n\n"),
              std::string::npos);

    // The log already holds the first report, so the failed call is compared with this copy rather
    // than with an empty log.
    std::string before = dir.Read("debug.log");
    EXPECT_FALSE(WriteLeakReport(dir.File("no/such/folder/mem_leaks.txt")));
    EXPECT_EQ(dir.Read("debug.log"), before) << "nothing is written when the file cannot be made";
}
