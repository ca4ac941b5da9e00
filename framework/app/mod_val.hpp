// Live-tunable constants: numbers and strings of the source written as
// tunable uses (mod_val_use.hpp). Each use leaves a tagged record in the
// program's data; a re-read of the source files finds every use by file, use
// number and line, parses its new argument and hands it to the running
// program without a rebuild.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>

namespace Orvo {

// The value holder of a registered use; lives until the process ends. A
// re-read sets the parsed kind's value and clears the other two.
struct ModValueHolder {
    std::atomic<bool> changed{false};
    std::atomic<int32_t> intValue{0};
    std::atomic<double> realValue{0.0};
    std::atomic<const char*> stringValue{""};  // kept for the whole run
};

// The record a tunable use leaves in the program's data. pending is non-zero
// until the use is registered, then 0 and holder set. The tag is followed by
// the NUL-terminated text: the source file path, the use's number in its
// file, a comma and its source line ("game.cpp12,345").
template <size_t N>
struct ModValueRecord {
    uint8_t pending;
    ModValueHolder* holder;
    char tagAndText[N];
};
constexpr size_t kModValueTagLength = 10;
// Where the tag lies in every record, whatever its text's length.
constexpr size_t kModValueTagOffset = offsetof(ModValueRecord<1>, tagAndText);
constexpr size_t kModValueHolderOffset = offsetof(ModValueRecord<1>, holder);

// The tag, built at run time so that the scanner's own copy never lies in
// the program image as a record would.
std::string ModValueTag();

// One use as the file table keeps it.
struct ModValueUse {
    uint8_t* record = nullptr;
    int line = 0;
};
struct ModValueFile {
    bool used = false;
    std::map<int, ModValueUse> uses;  // by use number
};

// Splits a record's text from its end: digits (the line), one comma, digits
// (the use number); everything before is the file name. False when the text
// does not end that way, has nothing before the numbers, or a number does
// not fit an int.
bool SplitModValueText(std::string_view text, std::string* file, int* use, int* line);

// Finds every tag in [begin, end) and enters the records whose text (ended
// by a NUL before end) splits; the text never runs past end.
void ScanModValueRange(uint8_t* begin, uint8_t* end);
// Fills the file table from the records in the program's own loaded
// segments.
void ScanForModValues();

// Registers the record (first evaluation of a use, or a re-read finding an
// unregistered one): marks its file used and gives it a holder.
ModValueHolder* RegisterModValue(uint8_t* record);

// Re-reads every used source file; true when at least one changed since the
// last re-read. Failures and the no-change warning are reported through the
// message box function.
bool ReparseModValues();

// Parses a source file's text: every tunable use outside comments and
// string literals whose line holds the file's next use gets the argument
// written there. False with the error text ("ERROR in <file> on line <n>...")
// on the first fault; uses before it keep their new values.
bool ParseModValueSource(const std::string& fileName, std::string_view text, ModValueFile& file, std::string* error);

// Parse one argument; text begins right after the '('.
bool ParseModValueInt(const char* text, int* out);
bool ParseModValueReal(const char* text, double* out);
bool ParseModValueString(const char* text, std::string* out);

// How the re-read shows its errors and warnings (text, caption, the
// platform's message box flags). Unset, they go to the debug output.
using ModValueMessageBox = std::function<void(const std::string& text, const std::string& caption, uint32_t flags)>;
void SetModValueMessageBox(ModValueMessageBox box);

// Names integer arguments may use in place of a number.
void SetModValueNamedInt(const std::string& name, int value);

// The re-read's state, for inspection and for tests that start over.
std::map<std::string, ModValueFile> GetModValueFiles();
int64_t GetModValueCheckTime();
void ResetModValueState();

// The holder of a use, registering it on first evaluation.
template <size_t N>
ModValueHolder* ModValueHolderOf(ModValueRecord<N>& record)
{
    // The compiler's atomic built-ins rather than std::atomic_ref, which the
    // browser build's C++ library lacks.
    ModValueHolder* holder = __atomic_load_n(&record.holder, __ATOMIC_ACQUIRE);
    return holder != nullptr ? holder : RegisterModValue(reinterpret_cast<uint8_t*>(&record));
}

// A real value as an integer use takes it: truncated, 0 outside the int
// range.
int32_t ModValueRealToInt(double value);

// The value a use gives: the written one until a re-read changed it. Only
// the parsed kind's value is set, the others are zero, so numbers take the
// sum of the integer and the real value.
template <size_t N, typename T>
T ModValue(ModValueRecord<N>& record, T value)
{
    ModValueHolder* holder = ModValueHolderOf(record);
    if (!holder->changed.load())
        return value;
    if constexpr (std::is_same_v<T, const char*>)
        return holder->stringValue.load();
    else if constexpr (std::is_floating_point_v<T>)
        return T(holder->realValue.load() + holder->intValue.load());
    else
        return T(holder->intValue.load() + ModValueRealToInt(holder->realValue.load()));
}

}  // namespace Orvo
