// The record stream of a demo: recording packs the application's input,
// the update step it arrived at and the results of machine-dependent calls
// into a bit stream; playback reads them back and hands each record to a
// sink when its update step comes.
//
// Each record is a 4-bit delta (update steps since the previous record), a
// form bit (1 short, 0 long), the command (1 bit short, 5 bits long) and a
// payload. Gaps of more than 15 steps are bridged by filler records (delta
// 15, long command 31, no payload).
#pragma once

#include <cstdint>
#include <string>

#include "framework/app/buffer.hpp"
#include "platform/window/message.hpp"

namespace Orvo {

// Short-form commands.
enum DemoShortCommand : int {
    DEMO_SHORT_MOUSE_MOVE = 0,  // dx, dy signed 6 bits each
    DEMO_SHORT_MOUSE_BUTTON = 1,  // down 1 bit, button signed 3 bits
};

// Long-form commands. Numbers not listed are unassigned.
enum DemoLongCommand : int {
    DEMO_MOUSE_MOVE_FAR = 0,  // x, y unsigned 12 bits each
    DEMO_ACTIVATION = 1,  // active 1 bit
    DEMO_MINIMIZED = 2,  // boolean byte
    DEMO_KEY_DOWN = 3,  // key code 8 bits
    DEMO_KEY_UP = 4,  // key code 8 bits
    DEMO_CHAR = 5,  // wide 1 bit, code 8 bits (16 when wide)
    DEMO_CLOSE = 6,
    DEMO_MOUSE_ENTER = 7,
    DEMO_MOUSE_LEAVE = 8,
    DEMO_LOADING_COMPLETE = 9,
    DEMO_REGISTRY_READ = 11,  // success 1 bit; on success type, length (32 bits each), data
    DEMO_REGISTRY_WRITE = 12,  // success 1 bit
    DEMO_HTTP_RESULT = 17,  // transfer id 32 bits, result byte, content string
    DEMO_SYNC_BUFFER = 18,  // length 32 bits, then the bytes
    DEMO_MOUSE_WHEEL = 21,  // signed 8 bits, notches
    DEMO_DISPLAY_MODE = 23,  // windowed boolean byte, refresh rate byte
    DEMO_FILLER = 31,
};

// Mouse button codes of the button record are the widget manager's click
// codes: 1 left, 2 left double click, 3 middle, -1 right, -2 right double.

// The largest step delta one record header holds.
constexpr int kDemoMaxDelta = 15;
// Positions of the far-move record have 12 bits.
constexpr int kDemoMaxCoordinate = 4095;

// Receives the records that playback delivers.
class DemoPlaybackSink {
public:
    virtual ~DemoPlaybackSink() = default;
    // Delivery stops while this is true (the application is shutting down).
    virtual bool DemoShutdown() { return false; }
    virtual void DemoMouseMove(int x, int y) = 0;
    virtual void DemoMouseButton(int x, int y, int button, bool down) = 0;
    virtual void DemoActivation(bool active) = 0;
    virtual void DemoMinimized(bool minimized) = 0;
    virtual void DemoKeyDown(int keyCode) = 0;
    virtual void DemoKeyUp(int keyCode) = 0;
    virtual void DemoChar(int character) = 0;
    virtual void DemoClose() = 0;
    virtual void DemoMouseEnter() = 0;
    virtual void DemoMouseLeave(int x, int y) = 0;
    virtual void DemoLoadingComplete() = 0;
    virtual void DemoMouseWheel(int notches) = 0;
    virtual void DemoDisplayMode(bool windowed, int refreshRate) = 0;
    // Playback stopped because the stream cannot be followed further.
    virtual void DemoPlaybackStopped(const std::string& reason) = 0;
};

// The stream state of one recording or one playback over a buffer it does
// not own.
class DemoStream {
public:
    explicit DemoStream(Buffer& buffer) : mBuffer(buffer) {}
    DemoStream(const DemoStream&) = delete;
    DemoStream& operator=(const DemoStream&) = delete;

    Buffer& GetBuffer() { return mBuffer; }

    // Back to the initial state; the buffer is not touched.
    void Reset();

    int32_t MouseX() const { return mMouseX; }
    int32_t MouseY() const { return mMouseY; }
    int32_t NextTick() const { return mNextTick; }
    bool NeedHeader() const { return mNeedHeader; }
    void SetNeedHeader(bool value) { mNeedHeader = value; }
    bool ShortCommand() const { return mShortCommand; }
    int32_t Command() const { return mCommand; }
    // Playback gave up on a damaged stream; nothing more is delivered.
    bool Stopped() const { return mStopped; }

    // ---- recording

    // The delta part of a record at updateCount, with fillers for long gaps.
    void WriteTimingBlock(int32_t updateCount);
    // Timing block, form bit and command; the caller writes the payload.
    void BeginRecord(int32_t updateCount, bool shortForm, int command);
    // The input record(s) of one replayed window message of the
    // application's windows; messages that carry no demo input write
    // nothing. The caller sends only its own windows' messages (activation
    // only of the main window).
    void RecordMessage(const Platform::Message& message, int32_t updateCount);
    // The pointer entered or left the window.
    void RecordMouseInWindow(int32_t updateCount, bool entered);
    void RecordLoadingComplete(int32_t updateCount);
    void RecordDisplayMode(int32_t updateCount, bool windowed, int refreshRate);
    void RecordFiller(int32_t updateCount);
    // A synchronised buffer: long 18, byte length, bytes.
    void RecordSyncBuffer(int32_t updateCount, const Buffer& value);
    // A settings read: success bit, then on success type, length and data.
    void RecordRegistryRead(int32_t updateCount, bool success, uint32_t type, const uint8_t* data, uint32_t size);
    // A settings write: success bit.
    void RecordRegistryWrite(int32_t updateCount, bool success);
    // A web transfer's changed result: id, result byte, content string.
    void RecordHttpResult(int32_t updateCount, int32_t transferId, int result, const std::string& content);

    // ---- playback

    // Reads the pending record's header unless it has been read; true when
    // the record is due at updateCount (its step has come).
    bool ReadRecordHeader(int32_t updateCount);
    // Delivers every record due at updateCount to the sink.
    void ProcessDue(int32_t updateCount, DemoPlaybackSink& sink);
    // The display-mode record that follows the start-up records: when the
    // pending record is one, its values are read and it is consumed; false
    // otherwise (the record stays pending for ProcessDue).
    bool ReadInitialDisplayMode(bool& windowed, int& refreshRate);
    // The next synchronised buffer from the stream; false (value empty,
    // playback stopped) when its length runs past the end of the stream.
    bool PlaySyncBuffer(int32_t updateCount, Buffer& value);
    // The recorded result of a settings read, into data of capacity bytes;
    // size receives the recorded length. A recorded value larger than the
    // capacity is skipped and the read fails; a length past the end of the
    // stream ends the playback.
    bool PlayRegistryRead(int32_t updateCount, uint32_t& type, uint8_t* data, uint32_t capacity, uint32_t& size);
    // The recorded success of a settings write.
    bool PlayRegistryWrite(int32_t updateCount);
    // When the pending record is due and is the result of this transfer:
    // takes it (true) with its result and content; otherwise leaves it.
    bool PlayHttpResult(int32_t updateCount, int32_t transferId, int& result, std::string& content);
    // Bytes left to read in the stream.
    int64_t BytesLeft() const;
    // Ends the playback: nothing more is read.
    void StopPlayback(const std::string& reason);
    const std::string& StopReason() const { return mStopReason; }

private:
    // Takes the pending record as the answer to a synchronised read (a
    // settings read or write, a synchronised value): false when playback
    // has stopped or nothing is left but padding.
    bool TakeSyncRecord(int32_t updateCount);
    void RecordMouse(const Platform::Message& message, int32_t updateCount);
    // Reads past a synchronisation record's payload that fell due in the
    // dispatcher; false when its command has no known layout.
    bool SkipPayload(int command);
    bool SkipBytes(int64_t count);
    void Dispatch(DemoPlaybackSink& sink);
    // Only padding is left: the read position goes to the end.
    void EndOfStream();

    Buffer& mBuffer;
    int32_t mMouseX = 0;
    int32_t mMouseY = 0;
    int32_t mNextTick = 0;
    bool mNeedHeader = true;
    bool mShortCommand = false;
    int32_t mCommand = 0;
    bool mStopped = false;
    std::string mStopReason;
};

// What a synchronisation call does: nothing (no demo, or demo input cut off
// by a replayed close), write the value, or take the recorded one.
enum class DemoSyncMode { Off, Recording, Playing };
DemoSyncMode GetDemoSyncMode(bool recordingDemo, bool playingDemo, bool windowClosed);

// Passes a value through the stream: recording writes it, playback replaces
// it with the recorded one. When playback cannot take a value (the stream
// ended or is damaged) the caller's value is kept and false is returned.
bool SyncDemoBuffer(DemoStream& stream, DemoSyncMode mode, int32_t updateCount, Buffer& value);
bool SyncDemoString(DemoStream& stream, DemoSyncMode mode, int32_t updateCount, std::string& value);
bool SyncDemoBool(DemoStream& stream, DemoSyncMode mode, int32_t updateCount, bool& value);

// Synchronised strings and booleans travel in a buffer of their own.
void PackDemoString(Buffer& buffer, const std::string& value);
std::string UnpackDemoString(Buffer& buffer);
void PackDemoBool(Buffer& buffer, bool value);
bool UnpackDemoBool(Buffer& buffer);

}  // namespace Orvo
