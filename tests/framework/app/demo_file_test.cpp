/*
 * Takes a demo recording from in-memory encoding to a file that is ready for playback. The
 * encoding tests compare the bytes with hand-written ones, then parse good, cut and altered images
 * through one helper that turns the outcome into a string. The disk tests save and load in a
 * temporary folder, check how numbered files are found and pruned, and finally load a recording
 * into a buffer shared with a player. That last step also seeds the global random generator, so
 * the order of calls after loading matters there.
 */
#include "framework/app/demo_file.hpp"
#include "framework/app/demo_recording.hpp"
#include "framework/app/rand.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/buffer.hpp"
#include "platform/files/files.hpp"
#include "tests/support/temp_dir.hpp"

using namespace Orvo;

namespace {

// Takes ints so that byte tables can mix hex numbers and character literals without narrowing
// errors, which a braced list of uint8_t would give for non-constant values. Each value is cut to
// its low eight bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(uint8_t(v));
    return out;
}

// Folds success and failure into one string, so that a table of cases can compare a single value:
// "ok" or the exact error text. Callers that want the parsed fields pass data; otherwise a local
// object takes them and is dropped.
std::string Parse(const std::vector<uint8_t>& bytes, const std::string& version, DemoFileData* data = nullptr)
{
    DemoFileData local;
    std::string error;
    if (ParseDemoFile(bytes.data(), bytes.size(), version, data ? *data : local, error))
        return "ok";
    return error;
}

// A version-2 file from the recorder's writer with two jump points.
std::vector<uint8_t> SampleFile()
{
    // These three fields make ten bits, filled from the lowest bit up: 5 + (0 << 4) + (31 << 5) =
    // 997 = 0x3E5. The file therefore ends in the two bytes E5 03, and the whole sample is 52
    // bytes long, a size the offsets in later tests depend on.
    Buffer stream;
    stream.WriteBits(5, 4);
    stream.WriteBits(0, 1);
    stream.WriteBits(31, 5);
    return EncodeDemoFile(1234, "1.0", {{"start", 10}, {"boss", 500}}, 900, stream);
}

}  // namespace

TEST(DemoFileTest, WriterProducesTheDocumentedLayout)
{
    Buffer stream;
    stream.WriteBits(0x2A5, 10);  // two stream bytes, the spare high bits zero
    // The table size counts what follows it: 4 bytes of point count, 2 of name length, 2 of name
    // and 4 of update count, 12 in all. A seed of -2 shows that negative values are stored in
    // two's complement, low byte first.
    const std::vector<uint8_t> file = EncodeDemoFile(-2, "v1", {{"ab", 0x0102}}, 0x10, stream);
    const std::vector<uint8_t> golden = Bytes({
        0x78, 0xEF, 0xBE, 0x42,  // magic
        0x02, 0x00, 0x00, 0x00,  // version
        0xFE, 0xFF, 0xFF, 0xFF,  // seed
        0x02, 0x00, 'v', '1',  // version string
        0x0C, 0x00, 0x00, 0x00,  // table size
        0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 'a', 'b', 0x02, 0x01, 0x00, 0x00,  // one jump point
        0x10, 0x00, 0x00, 0x00,  // end tick
        0xA5, 0x02,  // stream
    });
    EXPECT_EQ(file, golden);

    // A recording run writes an empty table.
    const std::vector<uint8_t> empty = EncodeDemoFile(0, "", {}, 0, stream);
    // With an empty version string the table size starts at 4 + 4 + 4 + 2 = 14. It holds 4, since
    // the count is still written, and the count itself is 0.
    EXPECT_EQ(std::vector<uint8_t>(empty.begin() + 14, empty.begin() + 22), Bytes({4, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(DemoFileTest, ReadsBackWhatWasWritten)
{
    DemoFileData data;
    ASSERT_EQ(Parse(SampleFile(), "1.0", &data), "ok");
    EXPECT_EQ(data.version, 2);
    EXPECT_EQ(data.randomSeed, 1234);
    EXPECT_EQ(data.endTick, 900);
    ASSERT_EQ(data.jumpPoints.size(), 2u);
    EXPECT_EQ(data.jumpPoints[1].name, "boss");
    EXPECT_EQ(data.jumpPoints[1].updateCount, 500);
    EXPECT_EQ(data.stream, Bytes({0xE5, 0x03}));  // delta 5, long, command 31
}

TEST(DemoFileTest, LoaderMessages)
{
    std::vector<uint8_t> badMagic = SampleFile();
    badMagic[0] ^= 1;

    // Version 1: no table, the end tick follows the version string.
    const std::vector<uint8_t> version1 =
        Bytes({0x78, 0xEF, 0xBE, 0x42, 1, 0, 0, 0, 7, 0, 0, 0, 3, 0, '1', '.', '0', 50, 0, 0, 0, 0x11});
    // Dropping the last byte ends the file right after the end tick. The loader needs at least one
    // stream byte, so this is refused although all the fields before it are complete.
    std::vector<uint8_t> noStream(version1.begin(), version1.end() - 1);

    // A version string of 300 bytes: the first 255 are read as the
    // recording program's and the rest is read as the table size, which
    // then overruns the file.
    std::vector<uint8_t> longVersion = Bytes({0x78, 0xEF, 0xBE, 0x42, 2, 0, 0, 0, 0, 0, 0, 0, 0x2C, 0x01});
    longVersion.insert(longVersion.end(), 300, 'x');
    const std::vector<uint8_t> tail = Bytes({0, 0, 0, 0, 1, 0, 0, 0, 9});
    longVersion.insert(longVersion.end(), tail.begin(), tail.end());
    // A version-2 file whose jump-point table has no bytes at all.
    const std::vector<uint8_t> emptyTable = Bytes(
        {0x78, 0xEF, 0xBE, 0x42, 2, 0, 0, 0, 7, 0, 0, 0, 3, 0, '1', '.', '0', 0, 0, 0, 0, 50, 0, 0, 0, 0x11});

    // Jump-point table size that swallows the rest of the file.
    std::vector<uint8_t> hugeTable = SampleFile();
    // Offset 17 is the low byte of the table size: 12 bytes of fixed fields, then 2 + 3 for "1.0".
    // The size goes from 25 to 127 while only 31 bytes follow it. Changing the sample's version
    // string would move this offset and the one below.
    hugeTable[17] = 0x7F;
    // A table whose count promises more points than it holds.
    std::vector<uint8_t> shortTable = SampleFile();
    shortTable[21] = 3;

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string version;
        std::string expected;
    };
    // Two cases share the bytes of the long version string. With a matching version the bad table
    // size is reached and the file is invalid; with "1.0" the mismatch is reported instead, which
    // shows that the version is compared before the table is judged.
    const std::vector<Case> cases = {
        {"good", SampleFile(), "1.0", "ok"},
        {"other version", SampleFile(), "1.1", "This demo file appears to be for '1.0'"},
        {"bad magic", badMagic, "1.0", "Invalid demo file."},
        {"empty", {}, "1.0", "Invalid demo file."},
        {"version 1", version1, "1.0", "ok"},
        {"no stream byte", noStream, "1.0", "Invalid demo file."},
        {"long version", longVersion, std::string(255, 'x'), "Invalid demo file."},
        {"table of no bytes", emptyTable, "1.0", "ok"},
        {"long version mismatch", longVersion, "1.0", "This demo file appears to be for '" + std::string(255, 'x') + "'"},
        {"huge table", hugeTable, "1.0", "Invalid demo file."},
        {"short table", shortTable, "1.0", "Invalid demo file."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.bytes, c.version), c.expected) << c.name;

    // Both layouts must give the same result: no jump points, end tick 50 and one stream byte.
    // This proves that the end tick is found directly after the version string in one case and
    // after a zero table size in the other.
    for (const std::vector<uint8_t>* file : {&version1, &emptyTable}) {
        DemoFileData data;
        ASSERT_EQ(Parse(*file, "1.0", &data), "ok");
        EXPECT_TRUE(data.jumpPoints.empty());
        EXPECT_EQ(data.endTick, 50);
        EXPECT_EQ(data.stream, Bytes({0x11}));
    }
}

TEST(DemoFileTest, TruncatedAndCorruptedFilesFailCleanly)
{
    const std::vector<uint8_t> file = SampleFile();
    // Every cut before the first stream byte is refused; a cut inside the
    // stream still loads the bytes that are left.
    const size_t streamStart = file.size() - 2;
    // The sample is 52 bytes with its stream at offset 50. Lengths 0 to 50 are refused, the last
    // one because no stream byte is left, and length 51 loads with a stream of one byte.
    for (size_t length = 0; length < file.size(); ++length) {
        std::vector<uint8_t> cut(file.begin(), file.begin() + length);
        DemoFileData data;
        const std::string result = Parse(cut, "1.0", &data);
        if (length <= streamStart)
            EXPECT_EQ(result, "Invalid demo file.") << length;
        else
            EXPECT_EQ(data.stream.size(), length - streamStart);
    }
    // Alters one byte at a time by its lowest bit, its highest bit and all bits. The result is
    // ignored, since a changed seed or stream byte still gives a loadable file; what counts is
    // that parsing returns and that no name is longer than the file it came from.
    for (size_t i = 0; i < file.size(); ++i) {
        for (int bit : {0x01, 0x80, 0xFF}) {
            std::vector<uint8_t> bad = file;
            bad[i] ^= uint8_t(bit);
            DemoFileData data;
            Parse(bad, "1.0", &data);
            for (const DemoJumpPoint& point : data.jumpPoints)
                EXPECT_LE(point.name.size(), file.size());
        }
    }
}

TEST(DemoFileTest, SavesAtomicallyAndLoadsFromDisk)
{
    TestSupport::TempDir dir;
    Buffer stream;
    stream.WriteByte(0x42);
    ASSERT_TRUE(SaveDemoFile(dir.File("a.dmo"), 9, "2.0", {}, 77, stream));
    DemoFileData data;
    std::string error;
    ASSERT_TRUE(LoadDemoFile(dir.File("a.dmo"), "2.0", data, error)) << error;
    EXPECT_EQ(data.randomSeed, 9);
    EXPECT_EQ(data.stream, Bytes({0x42}));

    EXPECT_FALSE(LoadDemoFile(dir.File("missing.dmo"), "2.0", data, error));
    EXPECT_EQ(error, "Demo file not found: " + dir.File("missing.dmo"));
    // A file that cannot be written is reported.
    EXPECT_FALSE(SaveDemoFile(dir.File("no/such/folder/b.dmo"), 9, "2.0", {}, 77, stream));
}

TEST(DemoFileTest, FindDemoNumbersCountsAndPrunesNumberedFiles)
{
    TestSupport::TempDir dir;
    for (const char* name : {"orvoapp3.dmo", "orvoapp7.dmo", "orvoappx.dmo", "orvoapp.dmo", "orvoapp9x.dmo",
                             "other5.dmo"})
        dir.Write(name, "d");
    const std::string prefix = dir.Path() + "/orvoapp";

    EXPECT_EQ(FindDemoNumbers(prefix, 2, false), 7);
    EXPECT_TRUE(Platform::FileExists(dir.File("orvoapp3.dmo")));
    EXPECT_EQ(FindDemoNumbers(prefix, 3, true), 7);  // fewer than keep: nothing deleted
    EXPECT_TRUE(Platform::FileExists(dir.File("orvoapp3.dmo")));

    // Two files match, 3 and 7, and the limit is 2, so reaching the limit is enough to delete the
    // lower number and leave one. The highest number is still returned, and names without a pure
    // number after the prefix are neither counted nor deleted.
    EXPECT_EQ(FindDemoNumbers(prefix, 2, true), 7);
    EXPECT_FALSE(Platform::FileExists(dir.File("orvoapp3.dmo")));
    EXPECT_TRUE(Platform::FileExists(dir.File("orvoapp7.dmo")));
    EXPECT_TRUE(Platform::FileExists(dir.File("orvoappx.dmo")));
    EXPECT_TRUE(Platform::FileExists(dir.File("orvoapp9x.dmo")));

    // Zero stands for no numbered file, whether the folder has no match or does not exist at all.
    EXPECT_EQ(FindDemoNumbers(dir.Path() + "/none", 1, true), 0);
    EXPECT_EQ(FindDemoNumbers(dir.Path() + "/missing/orvoapp", 1, true), 0);
}

TEST(DemoFileTest, LoadingARecordingPreparesPlaybackAndTheSeed)
{
    TestSupport::TempDir dir;
    Buffer recorded;
    DemoStream recorder(recorded);
    recorder.RecordDisplayMode(0, true, 60);
    recorder.RecordMessage(Platform::Message{1, Platform::MessageKind::KeyDown, 0x20, 0}, 3);
    ASSERT_TRUE(SaveDemoFile(dir.File("r.dmo"), 777, "1.0", {{"mark", 2}}, 40, recorded));

    Buffer demoBuffer;
    demoBuffer.WriteByte(0x55);  // left over from before: replaced
    DemoStream player(demoBuffer);
    int32_t seed = 0, endTick = 0;
    std::vector<DemoJumpPoint> points;
    std::string error;
    ASSERT_TRUE(LoadDemoRecording(dir.File("r.dmo"), "1.0", demoBuffer, player, seed, points, endTick, error));
    EXPECT_EQ(seed, 777);
    EXPECT_EQ(endTick, 40);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].name, "mark");
    // Loading must seed the global generator with the stored 777. A second generator with that
    // seed gives the expected first number, with the top bit masked off as the comparison needs.
    // Rand() has to be called before anything else draws a number, or the two would be one step
    // apart.
    MersenneTwister expected(777);
    EXPECT_EQ(Rand(), expected.Next() & 0x7FFFFFFF);
    bool windowed = false;
    int rate = 0;
    ASSERT_TRUE(player.ReadInitialDisplayMode(windowed, rate));
    EXPECT_EQ(rate, 60);

    EXPECT_FALSE(LoadDemoRecording(dir.File("r.dmo"), "2.0", demoBuffer, player, seed, points, endTick, error));
    EXPECT_EQ(error, "This demo file appears to be for '1.0'");

    Buffer report;
    ASSERT_TRUE(ReadDemoFileForReport(dir.File("r.dmo"), report));
    EXPECT_EQ(dir.Read("r.dmo"), std::string(reinterpret_cast<const char*>(report.GetData()), report.GetDataLength()));
    EXPECT_FALSE(ReadDemoFileForReport(dir.File("none.dmo"), report));
}
