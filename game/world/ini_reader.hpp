// INI reader: a one-file text cache with exact section and key matching,
// typed reads whose results land in globals, a list of section names and a
// read that falls back to the section "default"; beside it two whole-file
// loaders. Everything reads loose files on the disk, never the pak archive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A whole file in memory.
struct FileContents {
    std::string name;       // the file path
    int32_t length = 0;     // bytes read
    char* data = nullptr;   // malloc'd, not NUL-terminated; freed by the owner
};

// The INI cache: one file at a time.
extern std::string gIniCacheFileName;
extern int32_t gIniCacheLength;
extern char* gIniCacheText;

// Result globals, overwritten by every read of their kind.
extern char gIniText[513];
extern int32_t gIniInt;
extern float gIniFloat;

// Copies the value of key in [section] of file into out (at most max
// characters, always NUL-terminated; out must hold max + 1 bytes). False,
// with out all zeros, when the file cannot be read or is empty, the section
// or key is missing, or the value is longer than max.
bool IniGetString(const std::string& file, const std::string& section, const std::string& key, char* out, int max);
// The value (at most 10 characters) through atof into gIniFloat; false leaves
// gIniFloat as it was.
bool IniGetFloat(const std::string& file, const std::string& section, const std::string& key);
// The value (at most 10 characters) through atoi into gIniInt; false leaves
// gIniInt as it was.
bool IniGetInt(const std::string& file, const std::string& section, const std::string& key);
// The value of the section's key, or else of the key in section "default"
// (gIniInt becomes 0 when neither exists); the low 16 bits.
int16_t IniGetIntOrDefault(const std::string& file, const std::string& section, const std::string& key);
// The raw names of all section headers in file order, each followed by a
// NUL, plus one more NUL after the last. An unreadable file gives one NUL.
void IniListSections(const std::string& file, std::vector<char>& out);
// Frees the cached text (at shutdown).
void IniReleaseCache();

// Reads record.name whole ("rb") into a new malloc buffer. True when at least
// one byte was read. A missing file leaves the record untouched; an empty one
// sets length 0 and leaves data untouched.
bool LoadWholeFile(FileContents& record);
// The same for a path: *out receives a new malloc buffer (the caller frees
// it) and the result is the number of bytes read. A missing file gives 0 and
// leaves *out untouched; an empty one stores null and gives 0.
int32_t ReadWholeFile(const std::string& path, char** out);

// Steps of the reader, over the cached text. Positions are pointers into
// gIniCacheText.
const char* IniFindSection(const std::string& section);
const char* IniFindKey(const char* body, const std::string& key);
bool IniNameMatches(const std::string& name, int rawLength, const char* text);
