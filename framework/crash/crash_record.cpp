/*
 * Turns a crash into tagged binary fields on a file descriptor and reads such a file back into a
 * CrashRecord. On the writing side the magic goes first, then fields in whatever order the caller
 * makes them, since each one carries its own tag and length. ParseCrashRecord walks the same
 * layout with an offset that moves only after the length was checked against the bytes left.
 * ExceptionCodeForSignal stands apart: it maps a signal and its details to the code that the
 * signal field stores.
 */
#include "framework/crash/crash_record.hpp"

#include <csignal>
#include <cstring>

#include "platform/system/crash_signal.hpp"

namespace Orvo {

// Exactly eight characters with no terminating zero, so it is compared by memcmp and sizeof, not
// as a C string.
const char kCrashRecordMagic[8] = {'O', 'R', 'V', 'O', 'C', 'R', 'S', '1'};

namespace {

// The caller makes sure that four bytes exist at the offset. Going through uint8_t keeps a byte
// such as 0x80 from being sign-extended into the higher bytes; 78 56 34 12 reads as 0x12345678.
uint32_t ReadU32(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

uint64_t ReadU64(const std::string& bytes, size_t at)
{
    return uint64_t(ReadU32(bytes, at)) | uint64_t(ReadU32(bytes, at + 4)) << 32;
}

}  // namespace

bool WriteCrashRecordMagic(int fd) { return Platform::WriteFully(fd, kCrashRecordMagic, sizeof(kCrashRecordMagic)); }

// No limit is applied here, yet ParseCrashRecord refuses a whole record over one field larger than
// kMaxCrashField, so callers must keep the size within it.
bool WriteCrashField(int fd, uint32_t tag, const void* data, uint32_t size)
{
    // x86-64 is little-endian: the header is written as it lies in memory.
    const uint32_t header[2] = {tag, size};
    return Platform::WriteFully(fd, header, sizeof(header)) && Platform::WriteFully(fd, data, size);
}

bool WriteCrashByteField(int fd, uint32_t tag, bool value)
{
    const uint8_t byte = value ? 1 : 0;
    return WriteCrashField(fd, tag, &byte, 1);
}

bool WriteCrashStringField(int fd, uint32_t tag, const std::string& value)
{
    // Cutting a long value keeps the record readable: one oversized field would make the parser
    // reject it and everything after it.
    const uint32_t size = value.size() > kMaxCrashField ? kMaxCrashField : uint32_t(value.size());
    return WriteCrashField(fd, tag, value.data(), size);
}

bool ParseCrashRecord(const std::string& bytes, CrashRecord& out, std::string& error)
{
    // Clears what an earlier parse left. After a failure the output may still hold the fields read
    // before the bad one.
    out = CrashRecord();
    if (bytes.size() < sizeof(kCrashRecordMagic) ||
        std::memcmp(bytes.data(), kCrashRecordMagic, sizeof(kCrashRecordMagic)) != 0) {
        error = "not a crash record";
        return false;
    }
    size_t at = sizeof(kCrashRecordMagic);
    while (at < bytes.size()) {
        if (bytes.size() - at < 8) {
            error = "crash record cut short in a field header";
            return false;
        }
        const uint32_t tag = ReadU32(bytes, at);
        const uint32_t size = ReadU32(bytes, at + 4);
        at += 8;
        // The end tag's length is not looked at, and bytes after it are ignored.
        if (tag == CRASH_TAG_END)
            return true;
        // Compares with the bytes left instead of adding to the offset. In a 100-byte record with
        // the offset at 16, a size of 90 fails because only 84 bytes remain.
        if (size > kMaxCrashField || size > bytes.size() - at) {
            error = "crash record field runs past the end";
            return false;
        }
        const std::string value = bytes.substr(at, size);
        switch (tag) {
        case CRASH_TAG_SIGNAL:
            // The bytes are copied straight into the packed struct, so writer and reader must
            // share its layout. A field of another size is passed over and haveSignal stays false.
            if (size == sizeof(CrashSignalInfo)) {
                std::memcpy(&out.signal, value.data(), size);
                out.haveSignal = true;
            }
            break;
        case CRASH_TAG_REGISTERS:
            if (size == kCrashRegisterCount * 8) {
                for (int i = 0; i < kCrashRegisterCount; ++i)
                    out.registers[i] = ReadU64(value, size_t(i) * 8);
                out.haveRegisters = true;
            }
            break;
        case CRASH_TAG_FRAMES:
            // Takes whole 8-byte addresses only: 20 bytes give two, and the last four are dropped.
            // Addresses beyond kMaxCrashFrames are dropped too.
            for (size_t i = 0; i + 8 <= size && out.frames.size() < kMaxCrashFrames; i += 8)
                out.frames.push_back(ReadU64(value, i));
            break;
        case CRASH_TAG_MAPS: out.maps = value; break;
        case CRASH_TAG_HAD_APP: out.hadApp = size == 1 && value[0] != 0; break;
        case CRASH_TAG_PRODUCT: out.productName = value; break;
        case CRASH_TAG_VERSION: out.productVersion = value; break;
        case CRASH_TAG_APP_INFO: out.appInfo = value; break;
        case CRASH_TAG_DEMO_PATH: out.demoPath = value; break;
        case CRASH_TAG_ATTACH_DEMO: out.attachDemo = size == 1 && value[0] != 0; break;
        case CRASH_TAG_PLAYING_DEMO: out.playingDemo = size == 1 && value[0] != 0; break;
        case CRASH_TAG_APP_DATA: out.appDataFolder = value; break;
        case CRASH_TAG_REPORT_URL: out.reportUrl = value; break;
        case CRASH_TAG_FIELD: {
            // The first zero byte ends the name, so the value may hold zeros itself. A field
            // without one is dropped, and a repeated name keeps its last value.
            const size_t zero = value.find('\0');
            if (zero != std::string::npos)
                out.fields[value.substr(0, zero)] = value.substr(zero + 1);
            break;
        }
        default: break;  // a field of a later record version
        }
        at += size;
    }
    // The handler's part ends with the end tag; a record without it was
    // cut short while being written, but what it holds is still worth a
    // report.
    return true;
}

uint32_t ExceptionCodeForSignal(int signal, int signalCode, uint64_t faultAddress, uint64_t stackPointer)
{
    switch (signal) {
    // With a stack pointer of 0x20000, fault addresses from 0x10000 to 0x21000 count as stack
    // overflow. A signal code of 0 or less means the signal was sent by a process rather than
    // raised by a fault, so it falls through to the access violation.
    case SIGSEGV:
        // A push or call that ran into the guard page below the stack.
        if (signalCode > 0 && faultAddress != 0 && faultAddress + 65536 >= stackPointer &&
            faultAddress <= stackPointer + 4096)
            return 0xC00000FD;
        return 0xC0000005;
    case SIGBUS: return signalCode == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    // Integer and floating-point errors share this signal, and only the signal code tells them
    // apart. Codes not listed become the invalid floating-point operation.
    case SIGFPE:
        switch (signalCode) {
        case FPE_INTDIV: return 0xC0000094;
        case FPE_INTOVF: return 0xC0000095;
        case FPE_FLTDIV: return 0xC000008E;
        case FPE_FLTOVF: return 0xC0000091;
        case FPE_FLTUND: return 0xC0000093;
        case FPE_FLTRES: return 0xC000008F;
        case FPE_FLTSUB: return 0xC000008C;
        default: return 0xC0000090;
        }
    case SIGILL: return signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    case SIGTRAP: return signalCode == TRAP_TRACE ? 0x80000004 : 0x80000003;
    default:
        // abort(): the fatal application exit, which has no name in the
        // table.
        return 0x40000015;
    }
}

}  // namespace Orvo
