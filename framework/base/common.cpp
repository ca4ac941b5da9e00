/*
 * Handles 8-bit text, paths, folders and file times through small functions built on a few shared
 * ASCII character tests. The text and path functions keep no state; folder and file work ends in
 * calls to the Platform layer. The last part keeps two folder paths and a problem text for each as
 * process-wide strings behind one mutex, all empty until a setter runs.
 */
#include "framework/base/common.hpp"
#include "framework/base/player_folder.hpp"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/files/files.hpp"

namespace Orvo {

namespace {

constexpr int kFixedFormatSize = 160;
// The heap buffer doubles from 160 and stops growing once it has reached a
// million characters: 160 * 2^13 = 1,310,720 is the largest size tried.
constexpr int kFormatSizeLimit = 1000000;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

size_t LastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

// Guards the four strings below. It is not recursive, so code holding it must not call these
// setters or getters.
std::mutex gAppDataLock;
std::string gAppDataFolder;
std::string gPlayerFolder;
std::string gPlayerFolderProblem;
std::string gAppDataFolderProblem;

}  // namespace

std::string StrFormatArgs(const char* format, va_list args)
{
    char fixed[kFixedFormatSize + 1];
    va_list attempt;
    // vsnprintf uses up its list, so each pass needs a copy of its own.
    va_copy(attempt, args);
    int length = vsnprintf(fixed, sizeof(fixed), format, attempt);
    va_end(attempt);
    if (length < 0)
        return {};  // the formatter rejected the arguments
    if (length <= kFixedFormatSize)
        return std::string(fixed, strnlen(fixed, size_t(length)));

    // The formatter reports the full length, so the doubling can pick the
    // first size that fits at once; the size reached is the same.
    int size = kFixedFormatSize;
    // A length of 500 steps through 160, 320 and 640.
    while (size < length && size < kFormatSizeLimit)
        size *= 2;
    std::vector<char> heap(size_t(size) + 1);
    va_copy(attempt, args);
    vsnprintf(heap.data(), heap.size(), format, attempt);
    va_end(attempt);
    int kept = length < size ? length : size;
    return std::string(heap.data(), strnlen(heap.data(), size_t(kept)));
}

std::string StrFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = StrFormatArgs(format, args);
    va_end(args);
    return result;
}

std::string Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string StringToLower(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        c = LowerAscii(c);
    return result;
}

bool StringToInt(const std::string& text, int& value)
{
    value = 0;
    if (text.empty())
        return false;
    size_t start = text[0] == '-' ? 1 : 0;
    bool negative = start == 1;
    // Unsigned arithmetic: an overflowing number wraps modulo 2^32 instead of
    // being undefined.
    uint32_t result = 0;
    uint32_t base = 10;
    for (size_t i = start; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            result = result * base + uint32_t(c - '0');
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            result = result * base + uint32_t(c - 'A' + 10);
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            result = result * base + uint32_t(c - 'a' + 10);
        } else if ((c == 'x' || c == 'X') && i == 1 && result == 0) {
            // Reached only at index 1 while the result is 0: "0x1F" switches base and gives 31,
            // while "5x" and "12x" fail.
            base = 16;
        } else {
            return false;
        }
    }
    // Negating unsigned also covers the lowest int: "-2147483648" reads as 2147483648, whose
    // negation modulo 2^32 is itself and converts to that int.
    if (negative)
        result = 0u - result;
    value = int(result);  // modular conversion
    return true;
}

// For "-1.25" the whole part gives 1, the fraction adds 2 * 0.1 and 5 * 0.01, and the sign comes
// last. A second dot is no digit and fails the parse.
bool StringToDouble(const std::string& text, double& value)
{
    value = 0.0;
    if (text.empty())
        return false;
    size_t i = text[0] == '-' ? 1 : 0;
    bool negative = i == 1;
    double result = 0.0;
    for (; i < text.size() && text[i] != '.'; ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + (c - '0');
    }
    if (i < text.size()) {
        // Fraction: each digit adds digit * f, f being 0.1, 0.01, ... so the
        // result rounds the same way as it always did.
        double f = 0.1;
        for (++i; i < text.size(); ++i) {
            char c = text[i];
            if (c < '0' || c > '9')
                return false;
            result += (c - '0') * f;
            f /= 10;
        }
    }
    value = negative ? -result : result;
    return true;
}

// Takes digits from the low end, so 1234567 builds "765,432,1", which is then reversed. A comma is
// written only when another digit follows, so none can lead the number. Zero returns early because
// the loop would give it no digit.
std::string FormatWithCommas(int value)
{
    if (value == 0)
        return "0";
    if (value < 0)
        return {};
    std::string reversed;
    int digits = 0;
    while (value > 0) {
        if (digits > 0 && digits % 3 == 0)
            reversed.push_back(',');
        reversed.push_back(char('0' + value % 10));
        value /= 10;
        ++digits;
    }
    return std::string(reversed.rbegin(), reversed.rend());
}

std::wstring StringToWString(const std::string& text)
{
    std::wstring result;
    result.reserve(text.size());
    // Without the unsigned step a byte from 0x80 up would widen to a wrong character where char is
    // signed.
    for (char c : text)
        result.push_back(wchar_t(static_cast<unsigned char>(c)));
    return result;
}

namespace {

// Characters of Windows-1252 at bytes 0x80-0x9F; 0 where the byte is unused.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The byte of one character, or -1 when Windows-1252 has none for it.
int NarrowChar(wchar_t c)
{
    uint32_t code = uint32_t(c);
    if (code < 256)
        return int(code);
    // The zero entries cannot match, since codes below 256 have already returned. U+20AC is entry
    // 0 and gives 0x80; U+2122 is entry 25 and gives 0x99.
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == code)
            return 0x80 + i;
    }
    return -1;
}

}  // namespace

std::string WStringToString(const std::wstring& text)
{
    std::string result;
    result.reserve(text.size());
    for (wchar_t c : text) {
        if (c == 0)
            break;
        int byte = NarrowChar(c);
        if (byte < 0)
            return {};
        result.push_back(char(byte));
    }
    return result;
}

std::string CopyString(const std::string& text) { return text; }

std::string GetFileDir(const std::string& path)
{
    size_t sep = LastSeparator(path);
    return sep == std::string::npos ? std::string() : path.substr(0, sep);
}

std::string GetFileBaseName(const std::string& path)
{
    size_t sep = LastSeparator(path);
    size_t dot = path.rfind('.');
    size_t start = sep == std::string::npos ? 0 : sep + 1;
    // A dot before the last separator belongs to a folder: "v1.2/readme" gives "readme", and
    // "a/b.tar.gz" gives "b.tar".
    if (dot != std::string::npos && (sep == std::string::npos || sep < dot))
        return path.substr(start, dot - start);
    return path.substr(start);
}

std::string AddTrailingSlash(const std::string& path)
{
    if (path.empty() || IsSeparator(path.back()))
        return path;
    return path + '\\';
}

std::string RemoveTrailingSlash(const std::string& path)
{
    if (!path.empty() && IsSeparator(path.back()))
        return path.substr(0, path.size() - 1);
    return path;
}

// Edits the base in work while taking components off the front of rest, then joins drive, work and
// rest. For "..\img\a.png" on "d:\game\data", work starts as "\game\data\", ".." cuts it to
// "\game\", "img" moves over and ends the loop, giving "d:\game\img\a.png".
std::string GetPathFrom(const std::string& relative, const std::string& baseDir)
{
    if (relative.size() >= 2 && relative[1] == ':')
        return relative;

    char style = '/';
    if (relative.find('\\') != std::string::npos || baseDir.find('\\') != std::string::npos)
        style = '\\';

    std::string drive;
    std::string work = baseDir;
    if (work.size() >= 2 && work[1] == ':') {
        drive = work.substr(0, 2);
        work.erase(0, 2);
    }
    // The loop relies on work ending in a separator unless it is empty, and each branch that
    // changes it keeps this.
    if (!work.empty() && !IsSeparator(work.back()))
        work.push_back(style);

    std::string rest = relative;
    // Once work is empty, the remaining components stay as written: "../../a.png" on "data" gives
    // "../a.png".
    while (!work.empty()) {
        size_t sep = rest.find_first_of("\\/");
        if (sep == std::string::npos)
            break;
        std::string component = rest.substr(0, sep);
        rest.erase(0, sep + 1);
        if (component == "..") {
            // The working folder ends in a separator; its last component
            // starts after the separator before that one.
            size_t before = work.size() >= 2 ? work.find_last_of("\\/", work.size() - 2) : std::string::npos;
            size_t start = before == std::string::npos ? 0 : before + 1;
            // A base ending in ".." cannot be climbed by cutting, so another is added: "../"
            // becomes "../../".
            if (work.substr(start, work.size() - 1 - start) == "..") {
                work += "..";
                work.push_back(style);
            } else {
                work.erase(start);
            }
        } else if (component == ".") {
            continue;
        } else if (component.empty()) {
            // Rest began with a separator, so the path restarts at the root, on the base's drive
            // if it has one.
            work.assign(1, style);
            break;
        } else {
            work += component;
            work.push_back(style);
            break;
        }
    }

    std::string result = drive + work + rest;
    for (char& c : result) {
        if (IsSeparator(c))
            c = style;
    }
    return result;
}

// Works from the outermost folder inwards, since a folder needs its parent first: "a/b/c" asks for
// "a", "a/b" and then the whole path.
void MkDir(const std::string& path)
{
    for (size_t i = 0; i < path.size(); ++i) {
        if (IsSeparator(path[i]) && i > 0)
            Platform::CreateDirectory(path.substr(0, i));
    }
    if (!path.empty())
        Platform::CreateDirectory(path);
}

namespace {

// True when the path must not be removed: its last component is "." or ".."
// (the working folder, or a folder holding the path it was reached through,
// which could not be removed itself once emptied) or it has none at all (the
// root folder, or only separators).
bool IsUnsafeTreeRoot(const std::string& path)
{
    // From here only '/' separates, so this depends on NormalisePath leaving no other separator.
    // Trailing ones are dropped to reach the last real component.
    std::string normal = Platform::NormalisePath(path);
    while (!normal.empty() && normal.back() == '/')
        normal.pop_back();
    size_t sep = normal.rfind('/');
    std::string last = sep == std::string::npos ? normal : normal.substr(sep + 1);
    return last.empty() || last == "." || last == "..";
}

}  // namespace

// Every refusal comes before RemoveTree, the one call here that deletes; a new check belongs above
// it.
bool DeleteDirectoryTree(const std::string& path)
{
    if (path.size() < 2)
        return false;
    if (IsUnsafeTreeRoot(path))
        return false;
    // Only a folder (or a link to one) is enumerated; a plain file or a
    // missing path is a failure with nothing touched. The platform removal
    // never follows links: a link is removed as a link.
    if (!Platform::DirectoryExists(path))
        return false;
    return Platform::RemoveTree(path);
}

// A file time of 116444736010000000 lies 10000000 ticks past the 1970 epoch and gives 1.
int64_t GetFileModifiedTime(const std::string& path)
{
    int64_t unixSeconds = 0;
    uint64_t fileTime = 0;
    if (!Platform::GetModifiedTime(path, unixSeconds, fileTime))
        return 0;
    // From 100 ns ticks since 1601 to seconds since 1970, truncating toward
    // zero as the signed division does.
    return (int64_t(fileTime) - 116444736000000000LL) / 10000000;
}

namespace {

// Serves both character widths in one pass. Decoded output is not read again, so "&amp;lt;"
// becomes "&lt;" and not "<".
template <typename Char>
std::basic_string<Char> XMLDecode(const std::basic_string<Char>& text)
{
    struct Entity {
        const char* name;
        char value;
    };
    static const Entity kEntities[] = {
        {"lt", '<'}, {"amp", '&'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '}, {"cr", '\n'},
    };

    std::basic_string<Char> result;
    result.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        Char c = text[i];
        size_t semicolon = c == Char('&') ? text.find(Char(';'), i) : std::basic_string<Char>::npos;
        if (semicolon == std::basic_string<Char>::npos) {
            result.push_back(c);
            ++i;
            continue;
        }
        size_t nameLength = semicolon - i - 1;
        Char decoded = Char('&');
        for (const Entity& entity : kEntities) {
            size_t length = strlen(entity.name);
            if (length != nameLength)
                continue;
            bool same = true;
            for (size_t k = 0; k < length && same; ++k)
                same = text[i + 1 + k] == Char(entity.name[k]);
            if (same) {
                decoded = Char(entity.value);
                break;
            }
        }
        // Without a match decoded is still '&', and the name goes with its semicolon: "&foo;"
        // leaves "&".
        result.push_back(decoded);
        i = semicolon + 1;
    }
    return result;
}

}  // namespace

std::string XMLDecodeString(const std::string& text) { return XMLDecode(text); }

// Each input character is handled once, so the '&' of an entity just written is not encoded again.
// Apostrophes stay, so an attribute holding the result needs double quotes.
std::string XMLEncodeString(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::wstring XMLDecodeWString(const std::wstring& text) { return XMLDecode(text); }

// Compares from each start position in turn: "WORLD" in "Hello World" is found at 6. Testing text
// for its end keeps i + k from passing the terminator when search is longer than the rest.
int StrFindNoCase(const char* text, const char* search)
{
    if (text == nullptr || search == nullptr)
        return -1;
    for (int i = 0; text[i] != 0; ++i) {
        int k = 0;
        while (search[k] != 0 && text[i + k] != 0 && LowerAscii(text[i + k]) == LowerAscii(search[k]))
            ++k;
        if (search[k] == 0)
            return i;
    }
    return -1;
}

// Bytes are compared as unsigned, so those from 0x80 up sort after ASCII whether or not char is
// signed. When one text starts the other, the shorter comes first: "Game" before "games".
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(LowerAscii(a[i]));
        unsigned char y = static_cast<unsigned char>(LowerAscii(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

bool IsWindows9x() { return false; }

bool IsWindowsVistaOrLater() { return true; }

void SetAppDataFolder(const std::string& folder)
{
    if (!IsWindowsVistaOrLater())
        return;
    std::lock_guard<std::mutex> lock(gAppDataLock);
    gAppDataFolder = AddTrailingSlash(folder);
}

// Returns a copy made while the lock is held, so a later store from another thread cannot change
// the caller's string.
std::string GetAppDataFolder()
{
    std::lock_guard<std::mutex> lock(gAppDataLock);
    return gAppDataFolder;
}

// Ends the folder in '/', where SetAppDataFolder adds a backslash. An empty folder stays empty
// instead of becoming the root.
void SetPlayerFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(gAppDataLock);
    gPlayerFolder = folder.empty() || folder.back() == '/' ? folder : folder + '/';
}

std::string GetPlayerFolder()
{
    std::lock_guard<std::mutex> lock(gAppDataLock);
    return gPlayerFolder;
}

// Storing a problem does not clear the folder, nor the reverse, so callers keep the two in step.
void SetPlayerFolderProblem(const std::string& why)
{
    std::lock_guard<std::mutex> lock(gAppDataLock);
    gPlayerFolderProblem = why;
}

std::string GetPlayerFolderProblem()
{
    std::lock_guard<std::mutex> lock(gAppDataLock);
    return gPlayerFolderProblem;
}

void SetAppDataFolderProblem(const std::string& why)
{
    std::lock_guard<std::mutex> lock(gAppDataLock);
    gAppDataFolderProblem = why;
}

std::string GetAppDataFolderProblem()
{
    std::lock_guard<std::mutex> lock(gAppDataLock);
    return gAppDataFolderProblem;
}

}  // namespace Orvo
