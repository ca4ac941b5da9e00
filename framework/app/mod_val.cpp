/*
 * Lets a running program take new values for constants in its source: it re-reads the source files
 * and stores each argument found in the holder of that use. A use has a record in the program's
 * image with a first byte, a holder slot, a tag, and text naming file, use number and line.
 * RegisterModValue gives a record its holder and marks its file as used; ReparseModValues first
 * searches the image for records, then parses the used files. Uses are matched by line, so the
 * sources must keep the line numbers they were compiled with.
 */
#include "framework/app/mod_val.hpp"

#include <link.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "framework/base/common.hpp"
#include "platform/system/debug_output.hpp"
#include "platform/files/files.hpp"
#include "platform/window/window.hpp"

namespace Orvo {

namespace {

// The tag's bytes, masked by a value read at run time, so the compiler
// cannot fold the tag back into the program image.
constexpr uint8_t kMaskedTag[kModValueTagLength] = {'O' ^ 0x5A, 'R' ^ 0x5A, 'V' ^ 0x5A, 'O' ^ 0x5A, 'M' ^ 0x5A,
                                                    'O' ^ 0x5A, 'D' ^ 0x5A, 'V' ^ 0x5A, 'A' ^ 0x5A, 'L' ^ 0x5A};
volatile uint8_t gTagMask = 0x5A;

// State shared by the functions below and guarded by lock, which is recursive because
// ReparseModValues keeps it while the functions it calls take it again.
struct ModValueState {
    std::recursive_mutex lock;
    std::map<std::string, ModValueFile> files;
    std::map<std::string, int> namedInts;
    int64_t checkTime = 0;  // seconds since 1970; 0 until the first re-read
    ModValueMessageBox messageBox;
    std::set<std::string> strings;  // every string value ever parsed
    // Held by pointer, so a growing vector moves no holder and the addresses in the records stay
    // good.
    std::vector<std::unique_ptr<ModValueHolder>> holders;
};

ModValueState& State()
{
    static ModValueState* state = new ModValueState();  // holders and strings outlive every use
    return *state;
}

// Called with the state's lock held, so the box runs under it and other threads wait for the state
// until it returns.
void ShowBox(const std::string& text, const std::string& caption, uint32_t flags)
{
    ModValueMessageBox box = State().messageBox;
    if (box)
        box(text, caption, flags);
    else
        Platform::DebugOutput(caption + ": " + text + "\n");
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A run of at most nine digits as an int; false for an empty or longer run.
bool DigitsToInt(std::string_view digits, int* value)
{
    // Nine digits reach at most 999999999, which fits an int, so the loop cannot overflow.
    if (digits.empty() || digits.size() > 9)
        return false;
    int v = 0;
    for (char c : digits)
        v = v * 10 + (c - '0');
    *value = v;
    return true;
}

// The tag search reads whole segments, the sanitizer's guard zones between
// globals included, so it reads without the address checks.
__attribute__((no_sanitize("address"))) uint8_t ReadByte(const uint8_t* p) { return *p; }

std::string GetExecutablePath()
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

// The next line of a source text from pos, without its line end; false at
// the end of the text.
bool NextLine(std::string_view text, size_t& pos, std::string& line)
{
    if (pos >= text.size())
        return false;
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos)
        end = text.size();
    line.assign(text.substr(pos, end - pos));
    // Text that ends in a line end gives no extra empty line: for "a\n" pos becomes 2, the text's
    // size, and the next call returns false.
    pos = end + 1;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// Sets the holder of a use to the parsed argument.
void StoreParsed(ModValueHolder* holder, int kind, int intValue, double realValue, const std::string& stringValue)
{
    ModValueState& state = State();
    // kind is 0 for a string, 1 for an int and 2 for a real; the fields of the other two kinds are
    // reset.
    holder->intValue = kind == 1 ? intValue : 0;
    holder->realValue = kind == 2 ? realValue : 0.0;
    // Set nodes never move and nothing is erased from the set, so the pointer stays valid after
    // later parses, and equal texts share one copy.
    holder->stringValue = kind == 0 ? state.strings.insert(stringValue).first->c_str() : "";
    holder->changed = true;
}

// The re-read of one source file: finds the tunable uses outside comments and
// string literals and gives each the argument now written there. False with
// the error text on the first fault.
class SourceParser {
public:
    SourceParser(const std::string& fileName, ModValueFile& file) : mFileName(fileName), mFile(file) {}

    bool Parse(std::string_view text, std::string* error)
    {
        mCursor = mFile.uses.begin();
        std::string line;
        size_t pos = 0;
        while (NextLine(text, pos, line)) {
            ++mLine;
            if (!ParseLine(line, error))
                return false;
        }
        // A string or line comment is still open here only when the last line ends in a backslash;
        // ParseLine settles the other cases.
        const char* open = mState == InString ? "Error parsing quotes"
                           : mState == InBlockComment ? "Error parsing c comment"
                           : mState == InLineComment ? "Error parsing c++ comment"
                                                     : nullptr;
        if (open != nullptr) {
            *error = StrFormat("ERROR in %s on line %d: %s", mFileName.c_str(), mLine, open);
            return false;
        }
        return true;
    }

private:
    enum State { Code, InString, InBlockComment, InLineComment };

    bool ParseLine(const std::string& line, std::string* error)
    {
        const bool continued = !line.empty() && line.back() == '\\';
        size_t i = 0;
        if (mState == InString)
            i = SkipString(line, 0);
        else if (mState == InBlockComment)
            i = SkipBlockComment(line, 0);
        else if (mState == InLineComment)
            i = line.size();
        char prev = '\0';
        while (i < line.size() && mState == Code) {
            const char c = line[i];
            if (c == '"') {
                mState = InString;
                i = SkipString(line, i + 1);
                prev = '\0';
                continue;
            }
            if (c == '\'') {
                i = SkipCharLiteral(line, i + 1);
                prev = '\0';
                continue;
            }
            if (c == '*' && prev == '/') {
                mState = InBlockComment;
                i = SkipBlockComment(line, i + 1);
                // Cleared so that the '/' before this comment cannot pair with a '*' or '/' right
                // after it and open another.
                prev = '\0';
                continue;
            }
            if (c == '/' && prev == '/') {
                mState = InLineComment;
                break;
            }
            // TakeUse does not move i, so the loop then scans the argument as ordinary text: a
            // string argument is skipped as a string, and a "//" inside it opens no comment.
            if (c == '(' && IsUseAt(line, i) && !TakeUse(line, i, error))
                return false;
            prev = c;
            ++i;
        }
        if (mState == InLineComment && !continued)
            mState = Code;
        if (mState == InString && !continued) {
            *error = StrFormat("ERROR in %s on line %d: Error parsing quotes", mFileName.c_str(), mLine);
            return false;
        }
        return true;
    }

    // From the character after an opening quote: the index after the
    // closing quote (state back to code), or the line's length while the
    // literal goes on. A backslash escapes the character after it.
    size_t SkipString(const std::string& line, size_t i)
    {
        for (; i < line.size(); ++i) {
            if (line[i] == '\\') {
                ++i;
            } else if (line[i] == '"') {
                mState = Code;
                return i + 1;
            }
        }
        return line.size();
    }

    // A character literal ('"' holds a quote that opens no string): the
    // index after it. A quote with no partner on the line (a digit
    // separator) is passed over.
    static size_t SkipCharLiteral(const std::string& line, size_t i)
    {
        for (size_t j = i; j < line.size(); ++j) {
            if (line[j] == '\\')
                ++j;
            else if (line[j] == '\'')
                return j + 1;
        }
        return i;
    }

    // The index after the closing "*/" (state back to code), or the line's
    // length while the comment goes on.
    size_t SkipBlockComment(const std::string& line, size_t i)
    {
        const size_t end = line.find("*/", i);
        if (end == std::string::npos)
            return line.size();
        mState = Code;
        return end + 2;
    }

    // '(' after "M" or "M1" to "M9" that no letter precedes (the start of
    // the line counts as no letter).
    static bool IsUseAt(const std::string& line, size_t k)
    {
        // k is the index of '('. "HM(" is refused for its 'H', "_M(" is accepted, and "M (" is no
        // use because the 'M' must touch the bracket.
        if (k >= 1 && line[k - 1] == 'M')
            return k < 2 || !IsLetter(line[k - 2]);
        if (k >= 2 && line[k - 1] >= '1' && line[k - 1] <= '9' && line[k - 2] == 'M')
            return k < 3 || !IsLetter(line[k - 3]);
        return false;
    }

    bool TakeUse(const std::string& line, size_t k, std::string* error)
    {
        while (mCursor != mFile.uses.end() && mCursor->second.line < mLine)
            ++mCursor;
        // This line has no recorded use, or all of its uses are taken, so the bracket is passed
        // over.
        if (mCursor == mFile.uses.end() || mCursor->second.line != mLine)
            return true;
        const char* text = line.c_str() + k + 1;
        std::string s;
        int intValue = 0;
        double realValue = 0.0;
        int kind;
        // "5)" would also parse as a real, so the int is tried first; "1.5)" fails as an int at
        // the dot and falls through to the real.
        if (ParseModValueString(text, &s))
            kind = 0;
        else if (ParseModValueInt(text, &intValue))
            kind = 1;
        else if (ParseModValueReal(text, &realValue))
            kind = 2;
        else {
            *error = StrFormat("ERROR in %s on line %d.  Parsing Error.", mFileName.c_str(), mLine);
            return false;
        }
        uint8_t* record = mCursor->second.record;
        // A nonzero first byte means the record has no holder yet, so it is registered here to
        // have a place for the value.
        ModValueHolder* holder =
            __atomic_load_n(record, __ATOMIC_SEQ_CST) != 0
                ? RegisterModValue(record)
                : __atomic_load_n(reinterpret_cast<ModValueHolder**>(record + kModValueHolderOffset), __ATOMIC_SEQ_CST);
        StoreParsed(holder, kind, intValue, realValue, s);
        ++mCursor;
        return true;
    }

    const std::string& mFileName;
    ModValueFile& mFile;
    std::map<int, ModValueUse>::iterator mCursor;
    State mState = Code;
    int mLine = 0;
};

}  // namespace

bool ParseModValueSource(const std::string& fileName, std::string_view text, ModValueFile& file, std::string* error)
{
    ModValueState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    SourceParser parser(fileName, file);
    return parser.Parse(text, error);
}

std::string ModValueTag()
{
    std::string tag(kModValueTagLength, '\0');
    for (size_t i = 0; i < kModValueTagLength; ++i)
        tag[i] = char(kMaskedTag[i] ^ gTagMask);
    return tag;
}

bool SplitModValueText(std::string_view text, std::string* file, int* use, int* line)
{
    size_t end = text.size();
    size_t i = end;
    while (i > 0 && IsDigit(text[i - 1]))
        --i;
    if (!DigitsToInt(text.substr(i, end - i), line) || i == 0 || text[i - 1] != ',')
        return false;
    end = --i;
    while (i > 0 && IsDigit(text[i - 1]))
        --i;
    if (i == 0 || !DigitsToInt(text.substr(i, end - i), use))
        return false;
    *file = std::string(text.substr(0, i));
    return true;
}

// The search starts kModValueTagOffset bytes in, so the start of a record it finds never lies
// before begin.
void ScanModValueRange(uint8_t* begin, uint8_t* end)
{
    const std::string tag = ModValueTag();
    ModValueState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (end - begin < ptrdiff_t(kModValueTagOffset + kModValueTagLength))
        return;
    for (uint8_t* p = begin + kModValueTagOffset; p + kModValueTagLength <= end; ++p) {
        size_t n = 0;
        while (n < kModValueTagLength && ReadByte(p + n) == uint8_t(tag[n]))
            ++n;
        // A record is aligned for its holder pointer.
        uint8_t* record = p - kModValueTagOffset;
        if (n < kModValueTagLength || reinterpret_cast<uintptr_t>(record) % alignof(ModValueHolder*) != 0)
            continue;
        std::string text;
        const uint8_t* q = p + kModValueTagLength;
        for (; q < end && ReadByte(q) != 0; ++q)
            text.push_back(char(ReadByte(q)));
        std::string file;
        int use = 0, line = 0;
        // Text that reaches the range's end without a zero byte is dropped. A use seen twice keeps
        // the later record, and the file's used flag is left as it was.
        if (q < end && SplitModValueText(text, &file, &use, &line))
            state.files[file].uses[use] = ModValueUse{record, line};
    }
}

void ScanForModValues()
{
#ifdef __EMSCRIPTEN__
    // A browser program has no loaded segments to search: its values stay
    // as compiled.
#else
    // The first object of the list is the program itself; its readable
    // loaded segments are the mapped ranges searched.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) -> int {
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_R))
                    continue;
                auto* start = reinterpret_cast<uint8_t*>(info->dlpi_addr + segment.p_vaddr);
                ScanModValueRange(start, start + segment.p_memsz);
            }
            // A nonzero result ends the walk after the first object, leaving shared libraries out.
            return 1;
        },
        nullptr);
#endif
}

// Gives a record its holder once; later calls return the same one. The record must be in writable
// memory and its text must end in a zero byte.
ModValueHolder* RegisterModValue(uint8_t* record)
{
    ModValueState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    // The compiler's atomic built-ins rather than std::atomic_ref, which the
    // browser build's C++ library lacks.
    ModValueHolder** slot = reinterpret_cast<ModValueHolder**>(record + kModValueHolderOffset);
    // Tested under the lock, so two threads that both saw the first byte set share one holder.
    if (ModValueHolder* holder = __atomic_load_n(slot, __ATOMIC_SEQ_CST))
        return holder;
    const char* text = reinterpret_cast<const char*>(record + kModValueTagOffset + kModValueTagLength);
    std::string file;
    int use = 0, line = 0;
    if (SplitModValueText(text, &file, &use, &line))
        state.files[file].used = true;
    ModValueHolder* holder = state.holders.emplace_back(std::make_unique<ModValueHolder>()).get();
    __atomic_store_n(slot, holder, __ATOMIC_RELEASE);
    // Cleared last, after the slot is filled, so that whoever reads 0 here finds the holder in
    // place; TakeUse relies on this.
    __atomic_store_n(record, uint8_t(0), __ATOMIC_SEQ_CST);
    return holder;
}

// Returns true only when every used file was read and parsed and at least one was newer than the
// check time; otherwise it shows a message.
bool ReparseModValues()
{
    ModValueState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    // The first call starts from the program file's own time, so sources saved after it count as
    // changed.
    if (state.checkTime == 0) {
        state.checkTime = GetFileModifiedTime(GetExecutablePath());
        ScanForModValues();
    }
    bool changed = false;
    std::string list;
    for (auto& [name, file] : state.files) {
        if (!file.used)
            continue;
        const int64_t t = GetFileModifiedTime(name);
        // The time decides only the result; older files are parsed and stored as well. With a
        // check time of 100 and files at 90 and 120, it becomes 120 and the call returns true; a
        // second call without edits warns instead.
        if (t > state.checkTime) {
            state.checkTime = t;
            changed = true;
        }
        if (!list.empty())
            list += "\r\n  ";
        list += name;
        std::vector<uint8_t> bytes;
        if (!Platform::ReadWholeFile(name, bytes)) {
            ShowBox("ERROR: Unable to open " + name + " for reparsing.", "MODVAL ERROR!", Platform::MsgBox::IconError);
            return false;
        }
        std::string error;
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!ParseModValueSource(name, text, file, &error)) {
            ShowBox(error, "MODVAL ERROR", Platform::MsgBox::IconError);
            return false;
        }
    }
    if (changed)
        return true;
    ShowBox("WARNING: No file changes detected.  Files parsed: \r\n  " + (list.empty() ? std::string("none") : list),
            "MODVAL WARNING!", Platform::MsgBox::IconWarning);
    return false;
}

bool ParseModValueInt(const char* text, int* out)
{
    *out = 0;
    const char* p = text;
    if (IsLetter(*p) || *p == '_') {
        const char* q = p;
        while (IsLetter(*q) || IsDigit(*q) || *q == '_')
            ++q;
        ModValueState& state = State();
        std::lock_guard<std::recursive_mutex> guard(state.lock);
        const auto it = state.namedInts.find(std::string(p, q));
        if (it != state.namedInts.end()) {
            *out = it->second;
            return true;
        }
    }
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    // "0x" switches to hexadecimal digits; the value wraps as a 32-bit one.
    const bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (hex)
        p += 2;
    const char* first = p;
    // Unsigned, so overflow wraps by rule: 0xFFFFFFFF ends as -1, and "-5" becomes 0u - 5, which
    // converts to -5.
    uint32_t value = 0;
    for (;; ++p) {
        // For "0x1F" the value is 1, then 1 * 16 + 15 = 31. Setting bit 0x20 turns 'F' into 'f',
        // so both letter cases share one formula.
        if (IsDigit(*p))
            value = value * (hex ? 16 : 10) + uint32_t(*p - '0');
        else if (hex && IsHexDigit(*p))
            value = value * 16 + uint32_t((*p | 0x20) - 'a' + 10);
        else
            break;
    }
    if ((p == first && !hex) || *p != ')')
        return false;
    *out = int32_t(negative ? 0u - value : value);
    return true;
}

// Takes an optional '-', digits with an optional dot, an optional 'f', then ')'. "5." and ".5"
// pass, a lone "." has no digit and fails, and exponents are refused.
bool ParseModValueReal(const char* text, double* out)
{
    *out = 0.0;
    const char* p = text;
    if (*p == '-')
        ++p;
    size_t digits = 0;
    for (; IsDigit(*p); ++p)
        ++digits;
    if (*p == '.') {
        ++p;
        for (; IsDigit(*p); ++p)
            ++digits;
    }
    const char* end = p;
    if (*p == 'f')
        ++p;
    if (digits == 0 || *p != ')')
        return false;
    double value = 0.0;
    if (!StringToDouble(std::string(text, end), value))
        return false;
    *out = value;
    return true;
}

// Fails when the literal does not close before the text ends, which for TakeUse is the end of the
// line; *out may then hold part of it.
bool ParseModValueString(const char* text, std::string* out)
{
    out->clear();
    if (*text != '"')
        return false;
    const char* p = text + 1;
    for (;; ++p) {
        if (*p == '\0')
            return false;
        if (*p == '"')
            break;
        if (*p != '\\') {
            out->push_back(*p);
            continue;
        }
        ++p;
        // A backslash at the very end meets the zero byte here and fails, so p never passes it.
        switch (*p) {
        case '"': out->push_back('"'); break;
        case '\\': out->push_back('\\'); break;
        case 'n': out->push_back('\n'); break;
        case 't': out->push_back('\t'); break;
        default: return false;
        }
    }
    return true;
}

// Truncates toward zero. The open bounds let -2147483648.5 through, which becomes the smallest
// int; values beyond the range and NaN, whose cast would be undefined, give 0.
int32_t ModValueRealToInt(double value)
{
    return value > -2147483649.0 && value < 2147483648.0 ? int32_t(value) : 0;
}

void SetModValueMessageBox(ModValueMessageBox box)
{
    ModValueState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.messageBox = std::move(box);
}

void SetModValueNamedInt(const std::string& name, int value)
{
    ModValueState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.namedInts[name] = value;
}

// Returns a copy taken under the lock, though the record pointers in it still lead into the
// program's image.
std::map<std::string, ModValueFile> GetModValueFiles()
{
    ModValueState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return state.files;
}

int64_t GetModValueCheckTime()
{
    ModValueState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return state.checkTime;
}

// Holders and strings stay, because the program's records still point at the holders and these at
// the strings. A check time of 0 makes the next ReparseModValues search the image again.
void ResetModValueState()
{
    ModValueState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.files.clear();
    state.namedInts.clear();
    state.checkTime = 0;
}

}  // namespace Orvo
