/*
 * Pins down the bit layout of recorded input and checks that playing it back gives the same events
 * at the same update counts. A recorder writes window messages into a buffer; the tests then read
 * the fields with a separate bit reader, or play the buffer through a sink that keeps each event
 * as text. Recorder and player are separate streams over one buffer, so reading has to be rewound
 * before playback. Other tests cover values that are requested from the stream directly, such as
 * synchronised strings, settings and transfer results, and streams that are damaged or padded.
 */
#include "framework/app/demo_stream.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace Orvo;
using Platform::MakeLParam;
using Platform::Message;
using Platform::MessageKind;

namespace {

// Reads the stream's bytes bit by bit, least significant bit first,
// independently of the buffer's own reader.
class BitReader {
public:
    // Copies the bytes and the bit count, so records written afterwards are not seen. Tests create
    // the reader only after the messages they want to inspect.
    explicit BitReader(const Buffer& buffer)
        : mBytes(buffer.GetData(), buffer.GetData() + buffer.GetDataLength()), mBits(buffer.GetDataBitSize())
    {
    }
    // Bits are taken from the lowest of each byte upwards and may cross into the next one. With
    // the bytes D1 07, four bits give 1, the next two give 1 and 0, and the following six join the
    // top two bits of D1 with the low four of 07 to give 31. Callers must stay within Left().
    int Read(int count, bool isSigned = false)
    {
        unsigned value = 0;
        for (int i = 0; i < count; ++i, ++mPos)
            value |= unsigned((mBytes[size_t(mPos / 8)] >> (mPos % 8)) & 1) << i;
        // Extends the sign when the top bit of the field is set: three bits 111 are 7, and setting
        // all the bits above them gives -1. A width of 32 is left out because it needs no
        // extension and shifting by 32 is undefined.
        if (isSigned && count < 32 && (value >> (count - 1)) & 1)
            value |= ~0u << count;
        return int(value);
    }
    // Zero after the expected fields shows that the recorder wrote nothing further. The bit count
    // is used, not the byte count, so padding is not mistaken for data.
    int64_t Left() const { return mBits - mPos; }

private:
    std::vector<uint8_t> mBytes;
    int64_t mBits;
    int64_t mPos = 0;
};

Message Msg(MessageKind kind, uint64_t wparam = 0, int64_t lparam = 0)
{
    Message m;
    m.window = 1;
    m.kind = kind;
    m.wparam = wparam;
    m.lparam = lparam;
    return m;
}

Message Mouse(MessageKind kind, int x, int y)
{
    return Msg(kind, 0, MakeLParam(x, y));
}

// Keeps every delivered record as text, with the update count it came at.
class TraceSink : public DemoPlaybackSink {
public:
    // The callbacks carry no update count, so whoever drives the player has to set this before
    // each ProcessDue call.
    int32_t tick = 0;
    std::vector<std::string> trace;
    // Kept apart from the trace: an empty string means that playback was not broken off.
    std::string stopped;

    void Add(const std::string& what) { trace.push_back(std::to_string(tick) + " " + what); }
    void DemoMouseMove(int x, int y) override { Add("move " + std::to_string(x) + "," + std::to_string(y)); }
    void DemoMouseButton(int x, int y, int button, bool down) override
    {
        Add(std::string(down ? "down " : "up ") + std::to_string(button) + " at " + std::to_string(x) + "," +
            std::to_string(y));
    }
    void DemoActivation(bool active) override { Add(active ? "active" : "inactive"); }
    void DemoMinimized(bool minimized) override { Add(minimized ? "minimized" : "restored"); }
    void DemoKeyDown(int key) override { Add("keydown " + std::to_string(key)); }
    void DemoKeyUp(int key) override { Add("keyup " + std::to_string(key)); }
    void DemoChar(int c) override { Add("char " + std::to_string(c)); }
    void DemoClose() override { Add("close"); }
    void DemoMouseEnter() override { Add("enter"); }
    void DemoMouseLeave(int x, int y) override { Add("leave " + std::to_string(x) + "," + std::to_string(y)); }
    void DemoLoadingComplete() override { Add("loaded"); }
    void DemoMouseWheel(int notches) override { Add("wheel " + std::to_string(notches)); }
    void DemoDisplayMode(bool windowed, int rate) override
    {
        Add(std::string(windowed ? "windowed " : "fullscreen ") + std::to_string(rate));
    }
    void DemoPlaybackStopped(const std::string& reason) override { stopped = reason; }
};

// Plays the buffer from the start through ticks 1..lastTick.
TraceSink Play(Buffer& buffer, int32_t lastTick)
{
    // Rewinding lets a test play a buffer it has just written, and play it again after adding
    // more. The new player starts without any state from the recorder. Tick 0 is included because
    // many tests record at update 0.
    buffer.RewindRead();
    DemoStream player(buffer);
    TraceSink sink;
    for (int32_t tick = 0; tick <= lastTick; ++tick) {
        sink.tick = tick;
        player.ProcessDue(tick, sink);
    }
    return sink;
}

}  // namespace

TEST(DemoStreamTest, GapOfFortyStepsIsTwoFillersAndADeltaOfTen)
{
    Buffer buffer;
    DemoStream recorder(buffer);
    recorder.RecordMessage(Msg(MessageKind::KeyDown, 0x41), 0);
    recorder.RecordMessage(Msg(MessageKind::KeyUp, 0x41), 40);

    BitReader bits(buffer);
    // Each pair is a value and its width in bits. A long record starts with a 4-bit delta, a zero
    // flag and a 5-bit command. The delta reaches 15 at most, so 40 steps become 15 + 15 + 10.
    const std::vector<std::pair<int, int>> expected = {
        {0, 4}, {0, 1}, {3, 5}, {0x41, 8},  // key down at 0
        {15, 4}, {0, 1}, {31, 5},  // filler
        {15, 4}, {0, 1}, {31, 5},  // filler
        {10, 4}, {0, 1}, {4, 5}, {0x41, 8},  // key up at 40
    };
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(bits.Read(expected[i].second), expected[i].first) << "field " << i;
    EXPECT_EQ(bits.Left(), 0);

    TraceSink sink = Play(buffer, 60);
    EXPECT_EQ(sink.trace, (std::vector<std::string>{"0 keydown 65", "40 keyup 65"}));
}

TEST(DemoStreamTest, MouseMovesBelowThirtyTwoPixelsAreShortAndRelative)
{
    Buffer buffer;
    DemoStream recorder(buffer);
    // The player and recorder start at position 0,0, so this move has an offset of 31, the largest
    // positive value in six signed bits. One pixel more needs the long form tested below.
    recorder.RecordMessage(Mouse(MessageKind::MouseMove, 31, 0), 1);
    // delta 1, short, command 0, dx 31, dy 0: 18 bits.
    ASSERT_EQ(buffer.GetDataBitSize(), 18);
    const std::vector<uint8_t> golden = {0xD1, 0x07, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetDataLength()), golden);

    recorder.RecordMessage(Mouse(MessageKind::MouseMove, 63, 0), 2);  // 32 further: long and absolute
    BitReader bits(buffer);
    bits.Read(18);
    EXPECT_EQ(bits.Read(4), 1);
    EXPECT_EQ(bits.Read(1), 0);
    EXPECT_EQ(bits.Read(5), DEMO_MOUSE_MOVE_FAR);
    EXPECT_EQ(bits.Read(12), 63);
    EXPECT_EQ(bits.Read(12), 0);
    EXPECT_EQ(bits.Left(), 0);

    // The offset is counted from 63,0, the absolute position of the long record. Both forms
    // therefore have to update the remembered position, or a short move after a long one would
    // land in the wrong place.
    recorder.RecordMessage(Mouse(MessageKind::MouseMove, 40, 20), 3);  // dx -23, dy 20: short
    TraceSink sink = Play(buffer, 3);
    EXPECT_EQ(sink.trace, (std::vector<std::string>{"1 move 31,0", "2 move 63,0", "3 move 40,20"}));
}

TEST(DemoStreamTest, ButtonAtTheLastPositionWritesAZeroMoveAndTheButton)
{
    Buffer buffer;
    DemoStream recorder(buffer);
    recorder.RecordMessage(Mouse(MessageKind::MouseMove, 10, 12), 0);
    const int64_t before = buffer.GetDataBitSize();
    recorder.RecordMessage(Mouse(MessageKind::RButtonDown, 10, 12), 0);
    BitReader bits(buffer);
    bits.Read(int(before));
    // A zero short move: playback moves the pointer before the button as
    // the live message replay does.
    EXPECT_EQ(bits.Read(4), 0);
    EXPECT_EQ(bits.Read(1), 1);
    EXPECT_EQ(bits.Read(1), DEMO_SHORT_MOUSE_MOVE);
    EXPECT_EQ(bits.Read(6), 0);
    EXPECT_EQ(bits.Read(6), 0);
    EXPECT_EQ(bits.Read(4), 0);
    EXPECT_EQ(bits.Read(1), 1);  // short
    EXPECT_EQ(bits.Read(1), DEMO_SHORT_MOUSE_BUTTON);
    EXPECT_EQ(bits.Read(1), 1);  // down
    // Three signed bits hold the button: negative for the right one, with 2 or -2 for double
    // clicks. Read without the sign, the right button would come out as 7.
    EXPECT_EQ(bits.Read(3, true), -1);  // right button
    EXPECT_EQ(bits.Left(), 0);
    // A plain move to the same place writes nothing.
    recorder.RecordMessage(Mouse(MessageKind::MouseMove, 10, 12), 0);
    // The 28 bits are the zero move of 18 and the button record of 10. An unchanged position is
    // thus written only when a button needs it.
    EXPECT_EQ(buffer.GetDataBitSize(), before + 28);
}

TEST(DemoStreamTest, WheelNotchesAreSignedEightBits)
{
    Buffer buffer;
    DemoStream recorder(buffer);
    // Puts the delta in the high word, as a wheel message carries it. The casts through 16 bits
    // keep a negative delta from filling the bits above that word.
    auto wheel = [](int delta) { return Msg(MessageKind::MouseWheel, uint64_t(uint16_t(int16_t(delta))) << 16); };
    recorder.RecordMessage(wheel(-120), 0);
    recorder.RecordMessage(wheel(359), 1);  // truncated toward zero: 2
    recorder.RecordMessage(wheel(-119), 2);  // 0
    BitReader bits(buffer);
    // Skips the long header of 4 + 1 + 5 bits to reach the notch count, where -1 is stored as
    // 0xFF.
    bits.Read(10);
    EXPECT_EQ(bits.Read(8), 0xFF);
    TraceSink sink = Play(buffer, 2);
    EXPECT_EQ(sink.trace, (std::vector<std::string>{"0 wheel -1", "1 wheel 2", "2 wheel 0"}));
}

TEST(DemoStreamTest, EveryInputKindReplaysAtItsStep)
{
    Buffer buffer;
    DemoStream recorder(buffer);
    recorder.RecordDisplayMode(0, true, 60);
    recorder.RecordMouseInWindow(2, true);
    recorder.RecordMessage(Mouse(MessageKind::LButtonDown, 200, 150), 2);
    recorder.RecordMessage(Mouse(MessageKind::LButtonUp, 201, 150), 3);
    recorder.RecordMessage(Mouse(MessageKind::LButtonDblClk, 201, 150), 3);
    recorder.RecordMessage(Mouse(MessageKind::MButtonDown, 201, 151), 4);
    recorder.RecordMessage(Mouse(MessageKind::MButtonUp, 201, 151), 4);
    // A double click is delivered as a down event with button -2, and again a move comes first.
    // The left and middle buttons before it give 1, 2 for a double click, and 3.
    recorder.RecordMessage(Mouse(MessageKind::RButtonDblClk, 201, 151), 4);
    recorder.RecordMessage(Msg(MessageKind::Char, 0xE9), 5);
    recorder.RecordMessage(Msg(MessageKind::SysKeyDown, 0x12), 6);
    recorder.RecordMessage(Msg(MessageKind::SysKeyUp, 0x12), 6);
    recorder.RecordMessage(Msg(MessageKind::ActivateApp, 0), 7);
    recorder.RecordMessage(Msg(MessageKind::ActivateApp, 1), 8);
    recorder.RecordMessage(Msg(MessageKind::Size, Platform::SizeMinimized), 9);
    recorder.RecordMessage(Msg(MessageKind::Size, Platform::SizeRestored), 9);
    recorder.RecordMessage(Msg(MessageKind::Paint), 9);  // no demo input
    recorder.RecordLoadingComplete(10);
    // No coordinates are passed here. The leave event reports the last recorded pointer position,
    // 201,151.
    recorder.RecordMouseInWindow(11, false);
    recorder.RecordFiller(12);
    // The 88 steps since the filler at 12 need five more fillers of 15 and a last delta of 13. The
    // fillers must move the clock on without showing up in the trace.
    recorder.RecordMessage(Msg(MessageKind::Close), 100);

    TraceSink sink = Play(buffer, 120);
    const std::vector<std::string> expected = {
        "0 windowed 60", "2 enter", "2 move 200,150", "2 down 1 at 200,150", "3 move 201,150", "3 up 1 at 201,150",
        "3 move 201,150", "3 down 2 at 201,150", "4 move 201,151", "4 down 3 at 201,151", "4 move 201,151",
        "4 up 3 at 201,151", "4 move 201,151", "4 down -2 at 201,151",
        "5 char 233", "6 keydown 18", "6 keyup 18", "7 inactive", "8 active", "9 minimized", "9 restored",
        "10 loaded", "11 leave 201,151", "100 close",
    };
    EXPECT_EQ(sink.trace, expected);
    EXPECT_TRUE(sink.stopped.empty());
}

TEST(DemoStreamTest, FarPositionsOutsideTwelveBitsAreClampedAndLaterMovesStayInStep)
{
    Buffer buffer;
    DemoStream recorder(buffer);
    // Twelve bits hold 0 to 4095, so this is stored as 0,4095. The next target lies only 10 and -5
    // away from there, close enough for a relative move, and that comes out right only if recorder
    // and player hold the same clamped position.
    recorder.RecordMessage(Mouse(MessageKind::MouseMove, -100, 5000), 0);
    recorder.RecordMessage(Mouse(MessageKind::MouseMove, 10, 4090), 1);
    EXPECT_EQ(recorder.MouseX(), 10);
    EXPECT_EQ(recorder.MouseY(), 4090);
    TraceSink sink = Play(buffer, 1);
    EXPECT_EQ(sink.trace, (std::vector<std::string>{"0 move 0,4095", "1 move 10,4090"}));
}

TEST(DemoStreamTest, SynchronisedBuffersTravelThroughTheStream)
{
    Buffer buffer;
    DemoStream recorder(buffer);
    Buffer text;
    PackDemoString(text, "3D ok");
    recorder.RecordSyncBuffer(5, text);
    Buffer flag;
    PackDemoBool(flag, true);
    recorder.RecordSyncBuffer(5, flag);

    buffer.RewindRead();
    DemoStream player(buffer);
    Buffer out;
    // The same output buffer is used for each call. The second call must replace the string, as
    // the flag is unpacked from the start of the new content.
    ASSERT_TRUE(player.PlaySyncBuffer(5, out));
    EXPECT_EQ(UnpackDemoString(out), "3D ok");
    ASSERT_TRUE(player.PlaySyncBuffer(5, out));
    EXPECT_TRUE(UnpackDemoBool(out));
    // At the end of the stream the call fails and also empties the output, so the flag from the
    // previous call cannot be taken for a new value.
    EXPECT_FALSE(player.PlaySyncBuffer(5, out));  // the stream has ended
    EXPECT_EQ(out.GetDataLength(), 0u);
}

TEST(DemoStreamTest, SynchronisationRecordsDueInTheDispatcherAreSteppedOver)
{
    Buffer buffer;
    DemoStream recorder(buffer);
    // The two key records enclose the others. The dispatcher has to step over each payload by its
    // exact length, or the key up at the end would be read from the wrong bit.
    recorder.RecordMessage(Msg(MessageKind::KeyDown, 0x20), 3);
    Buffer payload;
    payload.WriteLong(0x01020304);
    payload.WriteByte(9);
    recorder.RecordSyncBuffer(3, payload);
    // A registry read with data, a registry write, an HTTP result.
    recorder.BeginRecord(3, false, DEMO_REGISTRY_READ);
    // A success bit comes first, then the type, 4, and the size, 3, followed by that many bytes.
    // The registry write below has the success bit only, and the transfer result holds its number,
    // a result byte and the text.
    buffer.WriteBits(1, 1);
    buffer.WriteLong(4);
    buffer.WriteLong(3);
    const uint8_t data[3] = {1, 2, 3};
    buffer.WriteBytes(data, 3);
    recorder.BeginRecord(3, false, DEMO_REGISTRY_WRITE);
    buffer.WriteBits(1, 1);
    recorder.BeginRecord(4, false, DEMO_HTTP_RESULT);
    buffer.WriteLong(7);
    buffer.WriteByte(0);
    buffer.WriteString("body");
    recorder.RecordMessage(Msg(MessageKind::KeyUp, 0x20), 4);

    TraceSink sink = Play(buffer, 5);
    EXPECT_EQ(sink.trace, (std::vector<std::string>{"3 keydown 32", "4 keyup 32"}));
    EXPECT_TRUE(sink.stopped.empty());
}

TEST(DemoStreamTest, DamagedStreamsEndThePlaybackCleanly)
{
    {
        // A synchronised length far beyond the stream.
        Buffer buffer;
        DemoStream recorder(buffer);
        recorder.BeginRecord(0, false, DEMO_SYNC_BUFFER);
        // The claimed length exceeds the single byte that follows. The player has to check it
        // against what is left, then stop, return an empty buffer and treat the stream as used up.
        buffer.WriteLong(0x7FFFFFF0);
        buffer.WriteByte(1);
        buffer.RewindRead();
        DemoStream player(buffer);
        Buffer out;
        EXPECT_FALSE(player.PlaySyncBuffer(0, out));
        EXPECT_TRUE(player.Stopped());
        EXPECT_EQ(out.GetDataLength(), 0u);
        EXPECT_TRUE(buffer.AtEnd());
    }
    {
        // The same record falling due in the dispatcher.
        Buffer buffer;
        DemoStream recorder(buffer);
        recorder.BeginRecord(0, false, DEMO_SYNC_BUFFER);
        // A negative length must not be used as a size. Playback stops with a reason, and the
        // valid key record behind it is not delivered, since its position can no longer be known.
        buffer.WriteLong(-1);
        recorder.RecordMessage(Msg(MessageKind::KeyDown, 0x20), 1);
        TraceSink sink = Play(buffer, 3);
        EXPECT_TRUE(sink.trace.empty());
        EXPECT_FALSE(sink.stopped.empty());
    }
    {
        // An unassigned command has no payload: it is consumed and the
        // records after it are delivered.
        Buffer buffer;
        DemoStream recorder(buffer);
        recorder.RecordMessage(Msg(MessageKind::KeyDown, 0x20), 0);
        // Records carry no length of their own, so the dispatcher can only treat an unknown
        // command as a bare header. The key up after it is still read at the right bit.
        recorder.BeginRecord(1, false, 13);
        recorder.RecordMessage(Msg(MessageKind::KeyUp, 0x20), 2);
        TraceSink sink = Play(buffer, 3);
        EXPECT_EQ(sink.trace, (std::vector<std::string>{"0 keydown 32", "2 keyup 32"}));
        EXPECT_TRUE(sink.stopped.empty());
    }
}

TEST(DemoStreamTest, StartUpReadsTheDisplayModeRecordOnly)
{
    Buffer buffer;
    DemoStream recorder(buffer);
    recorder.RecordDisplayMode(0, false, 75);
    recorder.RecordMessage(Msg(MessageKind::KeyDown, 0x20), 1);
    buffer.RewindRead();
    DemoStream player(buffer);
    // Starts as the opposite of the recorded value, so the check below proves that it was really
    // read.
    bool windowed = true;
    int rate = 0;
    ASSERT_TRUE(player.ReadInitialDisplayMode(windowed, rate));
    EXPECT_FALSE(windowed);
    EXPECT_EQ(rate, 75);
    // The next record is input: it stays pending for the dispatcher.
    EXPECT_FALSE(player.ReadInitialDisplayMode(windowed, rate));
    TraceSink sink;
    sink.tick = 1;
    player.ProcessDue(1, sink);
    EXPECT_EQ(sink.trace, (std::vector<std::string>{"1 keydown 32"}));
}

TEST(DemoStreamTest, DeliveryStopsWhileShuttingDown)
{
    struct ShutdownSink : TraceSink {
        // Turns true once the first key has arrived. Both keys are due at update 0, so a trace of
        // one entry shows that the player asks again between records, not just once per call.
        bool DemoShutdown() override { return !trace.empty(); }
    };
    Buffer buffer;
    DemoStream recorder(buffer);
    recorder.RecordMessage(Msg(MessageKind::KeyDown, 1), 0);
    recorder.RecordMessage(Msg(MessageKind::KeyDown, 2), 0);
    buffer.RewindRead();
    DemoStream player(buffer);
    ShutdownSink sink;
    player.ProcessDue(0, sink);
    EXPECT_EQ(sink.trace.size(), 1u);
}

TEST(DemoStreamTest, SettingsAndTransferResultsReplayWithoutTheWork)
{
    Buffer buffer;
    DemoStream recorder(buffer);
    const uint8_t value[4] = {0x10, 0x20, 0x30, 0x40};
    recorder.RecordRegistryRead(1, true, 4, value, 4);
    recorder.RecordRegistryRead(1, false, 0, nullptr, 0);
    recorder.RecordRegistryWrite(2, true);
    // Four bytes are recorded but the reader offers room for two. The call fails and leaves its
    // buffer and size as they were, yet must consume the whole record so that the next one can be
    // read.
    recorder.RecordRegistryRead(2, true, 3, value, 4);  // larger than the reader's buffer below
    recorder.RecordRegistryWrite(2, false);
    recorder.RecordHttpResult(3, 8, 0, "reply");

    buffer.RewindRead();
    DemoStream player(buffer);
    uint8_t out[4] = {};
    uint32_t type = 0, size = 0;
    ASSERT_TRUE(player.PlayRegistryRead(1, type, out, sizeof(out), size));
    EXPECT_EQ(type, 4u);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(out[3], 0x40);
    EXPECT_FALSE(player.PlayRegistryRead(1, type, out, sizeof(out), size));
    EXPECT_TRUE(player.PlayRegistryWrite(2));
    uint8_t small[2] = {0xAA, 0xAA};
    size = 99;
    EXPECT_FALSE(player.PlayRegistryRead(2, type, small, sizeof(small), size));
    EXPECT_EQ(small[0], 0xAA);  // nothing written past what fits
    EXPECT_EQ(size, 99u);
    EXPECT_FALSE(player.PlayRegistryWrite(2));  // the stream stayed in step

    int result = -1;
    std::string content;
    // A result is handed out only when its update has come and the transfer number matches. Both
    // refusals leave the record pending, which is why the third call still finds it.
    EXPECT_FALSE(player.PlayHttpResult(2, 8, result, content));  // not due yet
    EXPECT_FALSE(player.PlayHttpResult(3, 9, result, content));  // another transfer
    ASSERT_TRUE(player.PlayHttpResult(3, 8, result, content));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(content, "reply");
    // Checks more than the false result of the registry write above, which a misread bit could
    // also give: the text arrived whole, no bits are left, and playback was not stopped by an
    // error.
    EXPECT_TRUE(buffer.AtEnd());
    EXPECT_FALSE(player.Stopped());
}

TEST(DemoStreamTest, SyncOperationsRecordThenReplayTheRecordedValues)
{
    // Recording or playing is chosen by the first two flags. The third overrides both and switches
    // synchronisation off.
    EXPECT_EQ(GetDemoSyncMode(true, false, false), DemoSyncMode::Recording);
    EXPECT_EQ(GetDemoSyncMode(false, true, false), DemoSyncMode::Playing);
    EXPECT_EQ(GetDemoSyncMode(false, true, true), DemoSyncMode::Off);
    EXPECT_EQ(GetDemoSyncMode(true, false, true), DemoSyncMode::Off);
    EXPECT_EQ(GetDemoSyncMode(false, false, false), DemoSyncMode::Off);

    Buffer buffer;
    DemoStream recorder(buffer);
    std::string adapter = "Soft Device 1.0";
    bool passed = true;
    ASSERT_TRUE(SyncDemoString(recorder, DemoSyncMode::Recording, 0, adapter));
    ASSERT_TRUE(SyncDemoBool(recorder, DemoSyncMode::Recording, 0, passed));
    const int64_t bits = buffer.GetDataBitSize();
    ASSERT_TRUE(SyncDemoBool(recorder, DemoSyncMode::Off, 0, passed));
    EXPECT_EQ(buffer.GetDataBitSize(), bits);  // off: the stream is not touched

    buffer.RewindRead();
    DemoStream player(buffer);
    // The starting values differ from the recorded ones, so the checks show that playing replaces
    // what this run found by itself with what the recording run had.
    std::string replayedAdapter = "other machine";
    bool replayedPassed = false;
    ASSERT_TRUE(SyncDemoString(player, DemoSyncMode::Playing, 0, replayedAdapter));
    ASSERT_TRUE(SyncDemoBool(player, DemoSyncMode::Playing, 0, replayedPassed));
    EXPECT_EQ(replayedAdapter, adapter);
    EXPECT_TRUE(replayedPassed);
    // After the end the caller's value stays.
    EXPECT_FALSE(SyncDemoString(player, DemoSyncMode::Playing, 1, replayedAdapter));
    // A failed call must not clear the value, so the caller can go on with what it had.
    EXPECT_EQ(replayedAdapter, adapter);
}

TEST(DemoStreamTest, PaddingBitsOfTheLastByteAreNotARecord)
{
    // A short move and a key record take 18 bits each. One move makes 36 bits, stored in 5 bytes
    // with 4 spare; two to four moves leave 2, 0 and 6 spare bits, and then the pattern repeats.
    for (int moves = 1; moves <= 8; ++moves) {
        Buffer recorded;
        DemoStream recorder(recorded);
        for (int i = 1; i <= moves; ++i)
            recorder.RecordMessage(Mouse(MessageKind::MouseMove, 5 * i, 0), i);
        recorder.RecordMessage(Msg(MessageKind::KeyDown, 0x20), moves + 1);
        // As stored in a file: whole bytes.
        Buffer stored;
        // Copying whole bytes loses the exact bit count, so the player sees the spare bits as part
        // of the stream.
        stored.WriteBytes(recorded.GetData(), recorded.GetDataLength());
        // Runs 20 updates past the last record, so that an event wrongly read from the spare bits
        // would have time to fall due and make the trace too long.
        TraceSink sink = Play(stored, moves + 20);
        ASSERT_EQ(sink.trace.size(), size_t(moves + 1)) << moves;
        EXPECT_EQ(sink.trace.back(), std::to_string(moves + 1) + " keydown 32");
    }
}
