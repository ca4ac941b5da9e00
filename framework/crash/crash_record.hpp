// The raw record a crashing process leaves for its reporter: the signal,
// the registers, the return addresses of the stack, the process's memory
// map and, when the application could still answer, its facts (product,
// version, demo, report fields). The signal handler writes the first part
// with async-signal-safe calls only; the reporter reads the whole record
// with every length checked.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Orvo {

// Tags of the record's fields; each field is tag (32 bits), length (32
// bits) and that many bytes, all little-endian.
enum CrashRecordTag : uint32_t {
    CRASH_TAG_SIGNAL = 1,         // CrashSignalInfo
    CRASH_TAG_REGISTERS = 2,      // kCrashRegisterCount 64-bit values
    CRASH_TAG_FRAMES = 3,         // 64-bit return addresses, innermost first
    CRASH_TAG_MAPS = 4,           // the memory map as the system lists it
    CRASH_TAG_HAD_APP = 10,       // one byte: an application object existed
    CRASH_TAG_PRODUCT = 11,
    CRASH_TAG_VERSION = 12,
    CRASH_TAG_APP_INFO = 13,      // the application's own lines for the report
    CRASH_TAG_DEMO_PATH = 14,
    CRASH_TAG_ATTACH_DEMO = 15,   // one byte
    CRASH_TAG_PLAYING_DEMO = 16,  // one byte
    CRASH_TAG_FIELD = 17,         // name, a zero byte, value
    CRASH_TAG_APP_DATA = 18,      // the application-data folder
    CRASH_TAG_REPORT_URL = 19,
    CRASH_TAG_END = 0xFFFFFFFFu,
};

// The record begins with these eight bytes.
extern const char kCrashRecordMagic[8];
// Limits the reader holds the record to.
constexpr uint32_t kMaxCrashField = 4u * 1024u * 1024u;
constexpr size_t kMaxCrashFrames = 128;

// x86-64 registers in the record's order.
enum CrashRegister : int {
    REG_X_RAX, REG_X_RBX, REG_X_RCX, REG_X_RDX, REG_X_RSI, REG_X_RDI, REG_X_RBP, REG_X_RSP,
    REG_X_R8, REG_X_R9, REG_X_R10, REG_X_R11, REG_X_R12, REG_X_R13, REG_X_R14, REG_X_R15,
    REG_X_RIP, REG_X_FLAGS, REG_X_CSGSFS,
    kCrashRegisterCount,
};

#pragma pack(push, 1)
struct CrashSignalInfo {
    int32_t signal = 0;
    int32_t signalCode = 0;
    uint32_t exceptionCode = 0;  // the exception the signal stands for
    uint64_t faultAddress = 0;
    uint64_t threadId = 0;
    uint64_t processId = 0;
};
#pragma pack(pop)

struct CrashRecord {
    CrashSignalInfo signal;
    bool haveSignal = false;
    bool haveRegisters = false;
    uint64_t registers[kCrashRegisterCount] = {};
    std::vector<uint64_t> frames;
    std::string maps;
    bool hadApp = false;
    bool attachDemo = false;
    bool playingDemo = false;
    std::string productName;
    std::string productVersion;
    std::string appInfo;
    std::string demoPath;
    std::string appDataFolder;
    std::string reportUrl;
    std::map<std::string, std::string> fields;
};

// Reads a record; false with the reason for a record that is not one, is
// cut short or has a field over its limit. Unknown tags are skipped.
bool ParseCrashRecord(const std::string& bytes, CrashRecord& out, std::string& error);

// Writers for the record file. The first three are safe in a signal handler.
bool WriteCrashRecordMagic(int fd);
bool WriteCrashField(int fd, uint32_t tag, const void* data, uint32_t size);
bool WriteCrashByteField(int fd, uint32_t tag, bool value);
bool WriteCrashStringField(int fd, uint32_t tag, const std::string& value);

// The exception code (of the catcher's table) that a fatal signal stands
// for. A segmentation fault at or just below the stack pointer is a stack
// overflow.
uint32_t ExceptionCodeForSignal(int signal, int signalCode, uint64_t faultAddress, uint64_t stackPointer);

}  // namespace Orvo
