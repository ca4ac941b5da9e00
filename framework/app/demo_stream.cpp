/*
 * Encodes input and call results as timed bit records and decodes them again in the same order.
 * When recording, BeginRecord writes the step delta and the command, and its caller adds the
 * payload. In playback, ReadRecordHeader keeps one header pending through mNeedHeader; ProcessDue
 * then hands the record to the sink when its step comes, or one of the Play methods takes it as
 * its answer. mNextTick and the mouse position have to advance identically on both sides, because
 * step times and short moves are stored as differences.
 */
#include "framework/app/demo_stream.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace Orvo {

using Platform::MessageKind;

namespace {

constexpr int kShortMoveLimit = 32;  // |dx|, |dy| below this fit the 6-bit short move

// Keeps a position inside the unsigned 12 bits of the far move: -5 becomes 0 and 5000 becomes
// 4095.
int ClampCoordinate(int value)
{
    return std::clamp(value, 0, kDemoMaxCoordinate);
}

}  // namespace

// Needed before the object is used for another recording or playback: deltas and short moves are
// relative, so both sides must start from step 0 and position (0, 0).
void DemoStream::Reset()
{
    mMouseX = mMouseY = 0;
    mNextTick = 0;
    mNeedHeader = true;
    mShortCommand = false;
    mCommand = 0;
    mStopped = false;
    mStopReason.clear();
}

// ---- recording

void DemoStream::WriteTimingBlock(int32_t updateCount)
{
    // A clock that went backwards records at the last record's step.
    if (updateCount < mNextTick)
        updateCount = mNextTick;
    // Each pass writes one complete filler record. A gap of 40 steps takes two fillers for 30
    // steps and leaves 10 for the delta below, while a gap of exactly 15 takes none. The
    // subtraction is done in 64 bits so that a very wide gap cannot overflow.
    while (int64_t(updateCount) - mNextTick > kDemoMaxDelta) {
        mBuffer.WriteBits(kDemoMaxDelta, 4);
        mNextTick += kDemoMaxDelta;
        mBuffer.WriteBits(0, 1);
        mBuffer.WriteBits(DEMO_FILLER, 5);
    }
    mBuffer.WriteBits(updateCount - mNextTick, 4);
    mNextTick = updateCount;
}

// Writes the header in the order ReadRecordHeader expects: 6 bits in the short form, 10 in the
// long one. The payload has to follow at once, since nothing in the stream marks where a record
// ends.
void DemoStream::BeginRecord(int32_t updateCount, bool shortForm, int command)
{
    WriteTimingBlock(updateCount);
    mBuffer.WriteBits(shortForm ? 1 : 0, 1);
    mBuffer.WriteBits(command, shortForm ? 1 : 5);
}

// Each case writes its header first and then exactly the fields that Dispatch reads for that
// command. A changed width or order here needs the same change there, or every later record is
// read from the wrong bit.
void DemoStream::RecordMessage(const Platform::Message& message, int32_t updateCount)
{
    switch (message.kind) {
    case MessageKind::ActivateApp:
        BeginRecord(updateCount, false, DEMO_ACTIVATION);
        mBuffer.WriteBits(message.wparam != 0 ? 1 : 0, 1);
        break;
    case MessageKind::Close:
        BeginRecord(updateCount, false, DEMO_CLOSE);
        break;
    case MessageKind::Size:
        BeginRecord(updateCount, false, DEMO_MINIMIZED);
        // Other size messages are recorded too, with false, so playback also learns when the
        // window is no longer minimized.
        mBuffer.WriteBoolean(message.wparam == Platform::SizeMinimized);
        break;
    case MessageKind::KeyDown:
    case MessageKind::SysKeyDown:
        BeginRecord(updateCount, false, DEMO_KEY_DOWN);
        mBuffer.WriteBits(int(message.wparam & 0xFF), 8);
        break;
    case MessageKind::KeyUp:
    case MessageKind::SysKeyUp:
        BeginRecord(updateCount, false, DEMO_KEY_UP);
        mBuffer.WriteBits(int(message.wparam & 0xFF), 8);
        break;
    case MessageKind::Char:
        BeginRecord(updateCount, false, DEMO_CHAR);
        mBuffer.WriteBits(0, 1);  // never wide when recorded
        mBuffer.WriteBits(int(message.wparam & 0xFF), 8);
        break;
    case MessageKind::MouseWheel: {
        // Whole notches, truncated toward zero; the field has 8 signed bits.
        int notches = Platform::HighWordSigned(int64_t(message.wparam)) / 120;
        BeginRecord(updateCount, false, DEMO_MOUSE_WHEEL);
        // A signed 16-bit high word divided by 120 can reach 273, which is why the clamp is
        // needed. A value of -300 gives -2 notches, and 60 gives a record with 0.
        mBuffer.WriteBits(std::clamp(notches, -128, 127), 8);
        break;
    }
    default:
        // This works only while the mouse kinds are numbered between MouseMove and MButtonUp.
        if (message.kind >= MessageKind::MouseMove && message.kind <= MessageKind::MButtonUp)
            RecordMouse(message, updateCount);
        break;
    }
}

// Turns one mouse message into at most two input records: a move that brings the position up to
// date, then the button. The button record has no coordinates, so playback presses at the position
// the move left behind.
void DemoStream::RecordMouse(const Platform::Message& message, int32_t updateCount)
{
    const int x = Platform::LowWordSigned(message.lparam);
    const int y = Platform::HighWordSigned(message.lparam);
    const int dx = x - mMouseX;
    const int dy = y - mMouseY;
    const bool isButton = message.kind != MessageKind::MouseMove;
    // Differences from -31 to 31 on both axes take the short form; -32 would fit the signed field
    // but goes the far way. Going from (100, 100) to (110, 95) stores 10 and -5, and the record
    // takes 18 bits where a far move takes 34.
    if (std::abs(dx) < kShortMoveLimit && std::abs(dy) < kShortMoveLimit) {
        // The live message replay moves the pointer before every button,
        // and with a button held even a move to the same place reaches the
        // widgets (as a drag). A button at an unchanged position therefore
        // writes a zero move too, so playback makes the same calls.
        if (dx != 0 || dy != 0 || isButton) {
            BeginRecord(updateCount, true, DEMO_SHORT_MOUSE_MOVE);
            mBuffer.WriteBits(dx, 6);
            mBuffer.WriteBits(dy, 6);
            mMouseX = x;
            mMouseY = y;
        }
    } else {
        // The far move holds 12 unsigned bits per axis; the position kept is
        // the one playback will have, so later short moves stay in step.
        mMouseX = ClampCoordinate(x);
        mMouseY = ClampCoordinate(y);
        BeginRecord(updateCount, false, DEMO_MOUSE_MOVE_FAR);
        mBuffer.WriteBits(mMouseX, 12);
        mBuffer.WriteBits(mMouseY, 12);
    }

    // Press and release share a code and differ in the down flag; the release after a double click
    // is recorded as that of the plain button. The codes -2 to 3 fit the signed 3-bit field, which
    // holds -4 to 3.
    int button = 0;
    bool down = false;
    switch (message.kind) {
    case MessageKind::MouseMove: return;
    case MessageKind::LButtonDown: button = 1; down = true; break;
    case MessageKind::LButtonUp: button = 1; break;
    case MessageKind::LButtonDblClk: button = 2; down = true; break;
    case MessageKind::RButtonDown: button = -1; down = true; break;
    case MessageKind::RButtonUp: button = -1; break;
    case MessageKind::RButtonDblClk: button = -2; down = true; break;
    case MessageKind::MButtonDown: button = 3; down = true; break;
    case MessageKind::MButtonUp: button = 3; break;
    default: return;
    }
    // The move record above has already brought mNextTick to this step, so this header has delta 0
    // and both records fall due together.
    BeginRecord(updateCount, true, DEMO_SHORT_MOUSE_BUTTON);
    mBuffer.WriteBits(down ? 1 : 0, 1);
    mBuffer.WriteBits(button, 3);
}

void DemoStream::RecordMouseInWindow(int32_t updateCount, bool entered)
{
    BeginRecord(updateCount, false, entered ? DEMO_MOUSE_ENTER : DEMO_MOUSE_LEAVE);
}

void DemoStream::RecordLoadingComplete(int32_t updateCount)
{
    BeginRecord(updateCount, false, DEMO_LOADING_COMPLETE);
}

void DemoStream::RecordDisplayMode(int32_t updateCount, bool windowed, int refreshRate)
{
    BeginRecord(updateCount, false, DEMO_DISPLAY_MODE);
    mBuffer.WriteBoolean(windowed);
    mBuffer.WriteByte(refreshRate);
}

// Advances the stream's time without an event: Dispatch consumes the record and calls nothing on
// the sink.
void DemoStream::RecordFiller(int32_t updateCount)
{
    BeginRecord(updateCount, false, DEMO_FILLER);
}

// The length is written even when it is zero, so that PlaySyncBuffer can tell an empty value from
// a stream that has ended.
void DemoStream::RecordSyncBuffer(int32_t updateCount, const Buffer& value)
{
    BeginRecord(updateCount, false, DEMO_SYNC_BUFFER);
    mBuffer.WriteLong(int(value.GetDataLength()));
    if (value.GetDataLength() > 0)
        mBuffer.WriteBytes(value.GetData(), value.GetDataLength());
}

// A failed read ends after its success bit, and both PlayRegistryRead and SkipPayload test that
// bit before reading on. A change to this layout has to be made in all three.
void DemoStream::RecordRegistryRead(int32_t updateCount, bool success, uint32_t type, const uint8_t* data,
                                    uint32_t size)
{
    BeginRecord(updateCount, false, DEMO_REGISTRY_READ);
    mBuffer.WriteBits(success ? 1 : 0, 1);
    if (!success)
        return;
    mBuffer.WriteLong(int(type));
    mBuffer.WriteLong(int(size));
    if (size > 0)
        mBuffer.WriteBytes(data, size);
}

void DemoStream::RecordRegistryWrite(int32_t updateCount, bool success)
{
    BeginRecord(updateCount, false, DEMO_REGISTRY_WRITE);
    mBuffer.WriteBits(success ? 1 : 0, 1);
}

// The id comes first so that PlayHttpResult can compare it before it reads anything else of the
// payload.
void DemoStream::RecordHttpResult(int32_t updateCount, int32_t transferId, int result, const std::string& content)
{
    BeginRecord(updateCount, false, DEMO_HTTP_RESULT);
    mBuffer.WriteLong(transferId);
    mBuffer.WriteByte(result);
    mBuffer.WriteString(content);
}

// ---- playback

bool DemoStream::ReadRecordHeader(int32_t updateCount)
{
    // A header is read once. While its step lies ahead, mNeedHeader stays false and later calls
    // only repeat the comparison at the end, so the delta is not added to mNextTick twice.
    if (mNeedHeader) {
        // The stream is stored in whole bytes: up to 7 zero bits after the
        // last record are padding, too short for a header (a long header
        // has 10 bits). They end the stream instead of reading as a move
        // to (0, 0).
        const int64_t bitsLeft = mBuffer.GetDataBitSize() - mBuffer.GetReadBitPos();
        if (bitsLeft < 6) {
            EndOfStream();
            return false;
        }
        mNextTick += mBuffer.ReadBits(4, false);
        mShortCommand = mBuffer.ReadBits(1, false) == 1;
        // Six or seven padding bits pass the test above, but their zero form bit announces a long
        // header that no longer fits. The zero delta has left mNextTick unchanged.
        if (!mShortCommand && bitsLeft < 10) {
            EndOfStream();
            return false;
        }
        mCommand = mBuffer.ReadBits(mShortCommand ? 1 : 5, false);
        mNeedHeader = false;
    }
    // A record whose step has passed (only a damaged stream has one) is
    // delivered at once rather than holding up every later record.
    return updateCount >= mNextTick;
}

// Works through the stream until a record lies in the future, the data runs out, playback stops or
// the sink shuts down. The last two are tested before each record because delivering the one
// before may have changed them.
void DemoStream::ProcessDue(int32_t updateCount, DemoPlaybackSink& sink)
{
    while (!mStopped && !sink.DemoShutdown()) {
        // The end of the data counts only when no header is pending. A last record without
        // payload, such as a close, can leave the read position at the end as soon as its header
        // is read, and it still has to be delivered when its step comes.
        if (mNeedHeader && mBuffer.AtEnd())
            return;
        if (!ReadRecordHeader(updateCount))
            return;
        // The record counts as consumed before it is delivered, so a synchronised call made from
        // inside a sink method starts at the next header. This holds because Dispatch reads a
        // whole payload before it calls the sink.
        mNeedHeader = true;
        Dispatch(sink);
    }
}

void DemoStream::Dispatch(DemoPlaybackSink& sink)
{
    if (mShortCommand) {
        if (mCommand == DEMO_SHORT_MOUSE_MOVE) {
            mMouseX += mBuffer.ReadBits(6, true);
            mMouseY += mBuffer.ReadBits(6, true);
            sink.DemoMouseMove(mMouseX, mMouseY);
        } else {
            // Read into variables because C++ does not fix the order in which arguments are
            // evaluated; two reads inside the call could take each other's bits.
            const bool down = mBuffer.ReadBits(1, false) == 1;
            const int button = mBuffer.ReadBits(3, true);
            sink.DemoMouseButton(mMouseX, mMouseY, button, down);
        }
        return;
    }
    switch (mCommand) {
    case DEMO_MOUSE_MOVE_FAR:
        mMouseX = mBuffer.ReadBits(12, false);
        mMouseY = mBuffer.ReadBits(12, false);
        sink.DemoMouseMove(mMouseX, mMouseY);
        break;
    case DEMO_ACTIVATION: sink.DemoActivation(mBuffer.ReadBits(1, false) == 1); break;
    case DEMO_MINIMIZED: sink.DemoMinimized(mBuffer.ReadBoolean()); break;
    case DEMO_KEY_DOWN: sink.DemoKeyDown(mBuffer.ReadBits(8, false)); break;
    case DEMO_KEY_UP: sink.DemoKeyUp(mBuffer.ReadBits(8, false)); break;
    case DEMO_CHAR: {
        const bool wide = mBuffer.ReadBits(1, false) == 1;
        // The wide form has to be read at its full 16 bits to keep the position right, though the
        // sink receives only the low byte: 0x0141 arrives as 0x41.
        sink.DemoChar(mBuffer.ReadBits(wide ? 16 : 8, false) & 0xFF);
        break;
    }
    case DEMO_CLOSE: sink.DemoClose(); break;
    case DEMO_MOUSE_ENTER: sink.DemoMouseEnter(); break;
    case DEMO_MOUSE_LEAVE: sink.DemoMouseLeave(mMouseX, mMouseY); break;
    case DEMO_LOADING_COMPLETE: sink.DemoLoadingComplete(); break;
    case DEMO_MOUSE_WHEEL: sink.DemoMouseWheel(mBuffer.ReadBits(8, true)); break;
    case DEMO_DISPLAY_MODE: {
        const bool windowed = mBuffer.ReadBoolean();
        sink.DemoDisplayMode(windowed, mBuffer.ReadByte());
        break;
    }
    case DEMO_FILLER: break;
    case DEMO_REGISTRY_READ:
    case DEMO_REGISTRY_WRITE:
    case DEMO_HTTP_RESULT:
    case DEMO_SYNC_BUFFER:
        // A synchronisation record whose call did not take it: its payload
        // is stepped over so the records after it stay readable.
        if (!SkipPayload(mCommand)) {
            StopPlayback(mStopReason.empty() ? "Demo stream damaged: unknown record " + std::to_string(mCommand)
                                             : mStopReason);
            // Comes after StopPlayback, so Stopped() is already true when the sink is told.
            sink.DemoPlaybackStopped(mStopReason);
        }
        break;
    default:
        // A record of an unassigned number has no payload: it is consumed
        // and playback goes on.
        break;
    }
}

// Checks before it moves: on failure the read position stays where it was and only the reason is
// set, leaving it to the caller to end the playback. The 64-bit count keeps a 32-bit length times
// 8 from overflowing.
bool DemoStream::SkipBytes(int64_t count)
{
    if (count < 0 || count > BytesLeft()) {
        mStopReason = "Demo stream damaged: a record runs past its end";
        return false;
    }
    mBuffer.SetReadBitPos(mBuffer.GetReadBitPos() + count * 8);
    return true;
}

// Follows the layouts of the matching Record methods field by field.
bool DemoStream::SkipPayload(int command)
{
    switch (command) {
    case DEMO_REGISTRY_READ:
        if (mBuffer.ReadBits(1, false) == 1) {
            mBuffer.ReadLong();  // type
            // The unsigned cast turns a length with its top bit set into a large positive number,
            // which SkipBytes then rejects as running past the end.
            return SkipBytes(uint32_t(mBuffer.ReadLong()));
        }
        return true;
    case DEMO_REGISTRY_WRITE:
        mBuffer.ReadBits(1, false);
        return true;
    case DEMO_HTTP_RESULT: {
        mBuffer.ReadLong();  // transfer id
        mBuffer.ReadByte();  // result
        // A stored 0xFFFF becomes -1 and is treated like an empty string: no bytes are skipped and
        // the call succeeds.
        const int length = int16_t(mBuffer.ReadShort());  // the string reader's signed length
        return length <= 0 || SkipBytes(length);
    }
    case DEMO_SYNC_BUFFER:
        return SkipBytes(uint32_t(mBuffer.ReadLong()));
    default:
        return false;
    }
}

bool DemoStream::ReadInitialDisplayMode(bool& windowed, int& refreshRate)
{
    if (mStopped || (mNeedHeader && mBuffer.AtEnd()))
        return false;
    // The result is not used, because the record may be taken whatever its step. If it is another
    // command, its header stays pending and ProcessDue delivers it in its own time.
    ReadRecordHeader(mNextTick);
    if (mNeedHeader || mShortCommand || mCommand != DEMO_DISPLAY_MODE)
        return false;
    mNeedHeader = true;
    windowed = mBuffer.ReadBoolean();
    refreshRate = mBuffer.ReadByte();
    return true;
}

// Takes the pending record whatever its command and step. Playback therefore has to make its
// synchronised calls in the same order as the recording did, or a caller would decode another
// record's payload.
bool DemoStream::TakeSyncRecord(int32_t updateCount)
{
    if (mStopped || (mNeedHeader && mBuffer.AtEnd()))
        return false;
    ReadRecordHeader(updateCount);
    if (mNeedHeader)
        return false;  // only padding was left
    mNeedHeader = true;
    return true;
}

bool DemoStream::PlaySyncBuffer(int32_t updateCount, Buffer& value)
{
    value.Clear();
    if (!TakeSyncRecord(updateCount))
        return false;
    const int64_t length = uint32_t(mBuffer.ReadLong());
    // Tested before the vector is created, since a 32-bit length could ask for up to 4 GB.
    if (length > BytesLeft()) {
        StopPlayback("Demo stream damaged: a synchronised value runs past its end");
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    mBuffer.ReadBytes(bytes.data(), bytes.size());
    if (!bytes.empty())
        value.WriteBytes(bytes.data(), bytes.size());
    return true;
}

bool DemoStream::PlayRegistryRead(int32_t updateCount, uint32_t& type, uint8_t* data, uint32_t capacity,
                                  uint32_t& size)
{
    if (!TakeSyncRecord(updateCount))
        return false;
    // A recorded failure returns false just as an ended stream does, with the outputs untouched.
    if (mBuffer.ReadBits(1, false) != 1)
        return false;
    const uint32_t recordedType = uint32_t(mBuffer.ReadLong());
    const uint32_t length = uint32_t(mBuffer.ReadLong());
    if (int64_t(length) > BytesLeft()) {
        StopPlayback("Demo stream damaged: a settings value runs past its end");
        return false;
    }
    // The stream itself is intact here and only the caller's space is too small, so the payload is
    // stepped over and playback goes on with the next record.
    if (length > capacity || (length > 0 && data == nullptr)) {
        SkipBytes(length);
        return false;
    }
    mBuffer.ReadBytes(data, length);
    type = recordedType;
    size = length;
    return true;
}

// False means either that the recorded write failed or that no record was left.
bool DemoStream::PlayRegistryWrite(int32_t updateCount)
{
    if (!TakeSyncRecord(updateCount))
        return false;
    return mBuffer.ReadBits(1, false) == 1;
}

bool DemoStream::PlayHttpResult(int32_t updateCount, int32_t transferId, int& result, std::string& content)
{
    if (mStopped || (mNeedHeader && mBuffer.AtEnd()))
        return false;
    // Unlike TakeSyncRecord, this tests both step and command and leaves the header pending when
    // they do not match, so a transfer can ask again and again until its result falls due.
    if (!ReadRecordHeader(updateCount) || mNeedHeader || mShortCommand || mCommand != DEMO_HTTP_RESULT)
        return false;
    const int64_t position = mBuffer.GetReadBitPos();
    if (mBuffer.ReadLong() != transferId) {
        // Going back to just behind the header undoes the look at the id. With mNeedHeader still
        // false, the transfer it belongs to can take the record, and if none does, ProcessDue
        // steps over it.
        mBuffer.SetReadBitPos(position);  // another transfer's result
        return false;
    }
    result = mBuffer.ReadByte();
    content = mBuffer.ReadString();
    mNeedHeader = true;
    return true;
}

// Leaves mStopped alone: running out of records is a normal end, not damage.
void DemoStream::EndOfStream()
{
    mBuffer.SetReadBitPos(mBuffer.GetDataBitSize());
    mNeedHeader = true;
}

// Rounds down, because a payload byte needs all its eight bits: 23 bits left count as 2 bytes.
int64_t DemoStream::BytesLeft() const
{
    const int64_t bits = mBuffer.GetDataBitSize() - mBuffer.GetReadBitPos();
    return bits > 0 ? bits / 8 : 0;
}

// The flag keeps ProcessDue and the Play methods from reading on, and the moved read position
// leaves nothing of the damaged rest to decode.
void DemoStream::StopPlayback(const std::string& reason)
{
    mStopped = true;
    mStopReason = reason;
    mBuffer.SetReadBitPos(mBuffer.GetDataBitSize());
}

// A closed window overrides both flags, and playing wins over recording when both are set.
DemoSyncMode GetDemoSyncMode(bool recordingDemo, bool playingDemo, bool windowClosed)
{
    if (windowClosed)
        return DemoSyncMode::Off;
    if (playingDemo)
        return DemoSyncMode::Playing;
    return recordingDemo ? DemoSyncMode::Recording : DemoSyncMode::Off;
}

bool SyncDemoBuffer(DemoStream& stream, DemoSyncMode mode, int32_t updateCount, Buffer& value)
{
    switch (mode) {
    case DemoSyncMode::Recording:
        stream.RecordSyncBuffer(updateCount, value);
        return true;
    case DemoSyncMode::Playing: {
        // PlaySyncBuffer clears its argument before it knows whether a record is left, so it is
        // given a local buffer and the caller's value survives a failure.
        Buffer recorded;
        if (!stream.PlaySyncBuffer(updateCount, recorded))
            return false;
        value = recorded;
        value.RewindRead();
        return true;
    }
    case DemoSyncMode::Off: break;
    }
    return true;
}

// Packs the value before looking at the mode. Playing replaces the packed bytes with the recorded
// ones; in the other modes value is read back from the buffer it was just packed into.
bool SyncDemoString(DemoStream& stream, DemoSyncMode mode, int32_t updateCount, std::string& value)
{
    Buffer buffer;
    PackDemoString(buffer, value);
    if (!SyncDemoBuffer(stream, mode, updateCount, buffer))
        return false;
    value = UnpackDemoString(buffer);
    return true;
}

bool SyncDemoBool(DemoStream& stream, DemoSyncMode mode, int32_t updateCount, bool& value)
{
    Buffer buffer;
    PackDemoBool(buffer, value);
    if (!SyncDemoBuffer(stream, mode, updateCount, buffer))
        return false;
    value = UnpackDemoBool(buffer);
    return true;
}

void PackDemoString(Buffer& buffer, const std::string& value)
{
    buffer.WriteString(value);
}

// Rewinds first, so the result does not depend on where earlier reads left the buffer.
std::string UnpackDemoString(Buffer& buffer)
{
    buffer.RewindRead();
    return buffer.ReadString();
}

void PackDemoBool(Buffer& buffer, bool value)
{
    buffer.WriteBoolean(value);
}

bool UnpackDemoBool(Buffer& buffer)
{
    buffer.RewindRead();
    return buffer.ReadBoolean();
}

}  // namespace Orvo
