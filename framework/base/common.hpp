// String, path and file helpers shared by every part of the framework and the
// game: printf-style formatting, trimming and case conversion, strict number
// parsing, path splitting and joining, folder creation and removal, file
// times, XML entity decoding and case-insensitive search and ordering.
// Text is 8-bit (Windows-1252); case rules are those of ASCII, so nothing
// here depends on the process locale.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

namespace Orvo {

// printf-style formatting into a string. Texts of up to 160 characters are
// formatted in a fixed buffer; longer ones in a heap buffer doubled from 160
// until the text fits, at most 1,310,720 characters (a longer text is cut
// there). The text ends at its first zero character.
std::string StrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StrFormatArgs(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Copy without leading and trailing blanks, tabs, line feeds, vertical tabs,
// form feeds and carriage returns.
std::string Trim(const std::string& text);

// Copy with 'A'-'Z' lowered.
std::string StringToLower(const std::string& text);

// Strict whole-string parse: an optional '-' at the start, then decimal
// digits, or "0x"/"0X" followed by hexadecimal digits. A lone "-" or "0x"
// reads as 0. Overflow wraps modulo 2^32. On failure false and value 0.
bool StringToInt(const std::string& text, int& value);

// Strict whole-string parse: an optional '-', digits, an optional '.' and
// more digits; no exponent. On failure false and value 0.0.
bool StringToDouble(const std::string& text, double& value);

// Decimal text with a ',' between groups of three digits ("1,234,567");
// a negative value gives an empty string.
std::string FormatWithCommas(int value);

// Each byte becomes the character of the same code (0-255).
std::wstring StringToWString(const std::string& text);

// The reverse, into Windows-1252: characters 0-255 become the byte of the
// same code, the typographic characters of Windows-1252 (euro sign, quotes,
// dashes, ...) their byte. The text ends at its first zero character. A text
// holding any other character cannot be converted and gives an empty string.
std::string WStringToString(const std::wstring& text);

std::string CopyString(const std::string& text);

// Path helpers. '\' and '/' are both separators; a separator that is added
// is a backslash (the path resolver of the platform accepts either).

// Everything before the last separator; empty when there is none.
std::string GetFileDir(const std::string& path);
// The file name without its folder and its last extension.
std::string GetFileBaseName(const std::string& path);
// The path ending in a separator; an empty path stays empty.
std::string AddTrailingSlash(const std::string& path);
// The path without one final separator.
std::string RemoveTrailingSlash(const std::string& path);

// Joins a relative path to a base folder: leading "." components are
// skipped and leading ".." components climb out of the base, up to the first
// ordinary component. A path with a drive ("d:...") is returned as it is.
// The result uses one separator style: backslash when either path holds one,
// else slash.
std::string GetPathFrom(const std::string& relative, const std::string& baseDir);

// Creates the folder and every missing folder above it; failures are
// ignored.
void MkDir(const std::string& path);

// Removes a folder with everything in it. Symbolic links inside are removed
// as links and never followed; a path that is itself a link to a folder
// removes only the link. Refuses (false, nothing touched) a path shorter than
// two characters, anything that is not a folder, a path ending in a "." or
// ".." component ("/a/..", "work/."), and the root folder.
// True when everything was removed.
bool DeleteDirectoryTree(const std::string& path);

// Last modification time in seconds since 1970-01-01 00:00 UTC; 0 when the
// file does not exist.
int64_t GetFileModifiedTime(const std::string& path);

// Replaces the entities "&lt;", "&amp;", "&gt;", "&quot;", "&apos;",
// "&nbsp;" (a blank) and "&cr;" (a line feed). Any other "&name;" becomes a
// single '&'; an '&' without a later ';' stays as it is. Numeric references
// are not decoded.
std::string XMLDecodeString(const std::string& text);
std::wstring XMLDecodeWString(const std::wstring& text);

// Text with '&', '<', '>' and '"' written as entities, so that it reads as
// itself in an XML or HTML attribute or element.
std::string XMLEncodeString(const std::string& text);

// Index of the first case-insensitive occurrence of search in text, or -1.
// An empty search text is found at 0 unless the text is empty too.
int StrFindNoCase(const char* text, const char* search);

// Case-insensitive ordering for string-keyed maps: "Game" and "GAME" are one
// key.
struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

// Answers about the system the program runs on. The platform layer stands
// for a modern system: never the old consumer line, always a recent version.
bool IsWindows9x();
bool IsWindowsVistaOrLater();

// The per-user application-data folder, empty until start-up stores it. A
// stored non-empty folder ends in a separator (a backslash is added when it
// has none).
void SetAppDataFolder(const std::string& folder);
std::string GetAppDataFolder();
// Why no application-data folder is set (none of the user's data homes can
// be written), empty when one is.
void SetAppDataFolderProblem(const std::string& why);
std::string GetAppDataFolderProblem();

}  // namespace Orvo
