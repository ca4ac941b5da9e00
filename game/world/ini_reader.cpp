// INI reader and whole-file loaders.
#include "game/world/ini_reader.hpp"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/files/files.hpp"

// Looks up INI values by section and key in the raw text of one file held in memory. Each lookup
// first makes the wanted file the cached one, then finds the section header, then the key after
// it, and copies the rest of that line; the numeric reads convert that copy and leave it in a
// global. No index is built, so the text is scanned again on every call. The cached text and the
// result globals are shared by all callers, without locking. The whole-file loaders serve the
// cache but also work alone.
std::string gIniCacheFileName;
int32_t gIniCacheLength = 0;
char* gIniCacheText = nullptr;

char gIniText[513];
int32_t gIniInt = 0;
float gIniFloat = 0.0f;

namespace {

// Blanks of every matching rule: space, tab, carriage return, line feed, NUL.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0; }

// The cached text has no terminating NUL, so every scan must stop here.
const char* CacheEnd() { return gIniCacheText + gIniCacheLength; }

// Makes sure the file is the cached one. The name is compared and kept
// whole, so long names never open the wrong file.
bool EnsureCached(const std::string& file)
{
    bool differs = file != gIniCacheFileName;
    if (differs)
        IniReleaseCache();
    // The null test also covers the same name after a release or a failed load, so a missing file
    // is tried again on each lookup. While the text stays cached, changes on the disk are not
    // seen.
    if (differs || gIniCacheText == nullptr) {
        gIniCacheFileName = file;
        FileContents record;
        record.name = file;
        if (!LoadWholeFile(record))
            return false;
        // The cache takes over the buffer here; IniReleaseCache frees it.
        gIniCacheText = record.data;
        gIniCacheLength = record.length;
    }
    return true;
}

// Opens and measures a file; -1 when it cannot be opened, else its size
// (the file stays open in *file).
long OpenAndMeasure(const std::string& path, FILE** file)
{
    *file = Platform::OpenFile(path, "rb");
    if (*file == nullptr)
        return -1;
    long size = -1;
    if (fseek(*file, 0, SEEK_END) == 0)
        size = ftell(*file);
    fseek(*file, 0, SEEK_SET);
    // A failed seek or tell counts as size 0, not -1, because the file is open and the caller must
    // still close it.
    return size < 0 ? 0 : size;
}

}  // namespace

void IniReleaseCache()
{
    free(gIniCacheText);
    gIniCacheText = nullptr;
    gIniCacheLength = 0;
}

bool LoadWholeFile(FileContents& record)
{
    FILE* file = nullptr;
    long size = OpenAndMeasure(record.name, &file);
    if (size < 0)
        return false;
    if (size == 0 || size > INT32_MAX) {
        fclose(file);
        record.length = 0;
        return false;
    }
    char* data = static_cast<char*>(malloc(size_t(size)));
    // A failed malloc counts as 0 bytes read and so shares the failure branch below, where freeing
    // null does nothing.
    size_t got = data == nullptr ? 0 : fread(data, 1, size_t(size), file);
    fclose(file);
    record.length = int32_t(got);
    if (got == 0) {
        free(data);
        return false;
    }
    record.data = data;
    return true;
}

int32_t ReadWholeFile(const std::string& path, char** out)
{
    FILE* file = nullptr;
    long size = OpenAndMeasure(path, &file);
    if (size < 0)
        return 0;
    if (size < 1 || size > INT32_MAX) {
        fclose(file);
        *out = nullptr;
        return 0;
    }
    char* data = static_cast<char*>(malloc(size_t(size)));
    size_t got = data == nullptr ? 0 : fread(data, 1, size_t(size), file);
    fclose(file);
    *out = data;
    return int32_t(got);
}

bool IniNameMatches(const std::string& name, int rawLength, const char* text)
{
    if (rawLength < 0 || size_t(rawLength) != name.size())
        return false;
    // Advances at most once per raw character, so with equal lengths it stays inside name.
    size_t next = 0;
    for (int i = 0; i < rawLength; ++i) {
        if (IsBlank(text[i]))
            continue;
        if (text[i] != name[next++])
            return false;
    }
    return true;
}

// Searches only what is already cached, so EnsureCached must come first. The returned pointer dies
// when the cache is released or changes file.
const char* IniFindSection(const std::string& section)
{
    if (gIniCacheText == nullptr)
        return nullptr;
    // A header's name runs from just after the last '[' before a ']' to
    // that ']'; a ']' without a '[' since the last header is plain text.
    // Every lookup scans from the top, so the scan jumps from bracket to
    // bracket.
    const char* end = CacheEnd();
    auto next = [](const char* from, char c, const char* limit) {
        return from < limit ? static_cast<const char*>(std::memchr(from, c, size_t(limit - from))) : nullptr;
    };
    const char* open = next(gIniCacheText, '[', end);
    while (open != nullptr) {
        const char* header = open + 1;
        const char* close = next(header, ']', end);
        if (close == nullptr)
            return nullptr;
        // In "[a[b]" the name restarts at the second bracket, giving "b".
        if (const char* later = next(header, '[', close)) {
            open = later;
            continue;
        }
        if (IniNameMatches(section, int(close - header), header))
            return close + 1;
        open = next(close + 1, '[', end);
    }
    return nullptr;
}

const char* IniFindKey(const char* body, const std::string& key)
{
    const char* start = nullptr;  // first non-blank character of the raw key
    for (const char* p = body; p < CacheEnd(); ++p) {
        char c = *p;
        // Any '[' ends the section, even one inside a value.
        if (c == '[')
            return nullptr;
        if (c == '\n') {
            start = nullptr;
        } else if (c == '=') {
            if (start != nullptr && IniNameMatches(key, int(p - start), start))
                return p + 1;
            start = nullptr;
        } else if (start == nullptr && !IsBlank(c)) {
            start = p;
        }
    }
    return nullptr;
}

bool IniGetString(const std::string& file, const std::string& section, const std::string& key, char* out, int max)
{
    if (max < 0)
        return false;
    // Clearing max + 1 bytes before anything can fail gives the zeroed result on failure and the
    // terminator after the memcpy.
    memset(out, 0, size_t(max) + 1);
    if (!EnsureCached(file))
        return false;
    const char* body = IniFindSection(section);
    if (body == nullptr)
        return false;
    const char* value = IniFindKey(body, key);
    if (value == nullptr)
        return false;
    const char* end = CacheEnd();
    while (value < end && IsBlank(*value))
        ++value;
    const char* stop = value;
    while (stop < end && *stop != '\r' && *stop != '\n')
        ++stop;
    // Too long a value is refused, not cut: with max 10, eleven characters fail. Trailing blanks
    // count.
    if (stop - value > max)
        return false;
    memcpy(out, value, size_t(stop - value));
    return true;
}

bool IniGetFloat(const std::string& file, const std::string& section, const std::string& key)
{
    char buffer[12];
    if (!IniGetString(file, section, key, buffer, 10))
        return false;
    gIniFloat = float(atof(buffer));
    return true;
}

bool IniGetInt(const std::string& file, const std::string& section, const std::string& key)
{
    char buffer[12];
    if (!IniGetString(file, section, key, buffer, 10))
        return false;
    gIniInt = atoi(buffer);
    return true;
}

int16_t IniGetIntOrDefault(const std::string& file, const std::string& section, const std::string& key)
{
    // An empty value also falls through to "default". A value found here leaves gIniInt alone, and
    // 70000 comes back as 4464.
    if (IniGetString(file, section, key, gIniText, 512) && gIniText[0] != 0)
        return int16_t(atoi(gIniText));
    gIniText[0] = 0;
    // This read goes through IniGetInt, so the default may have only 10 characters, against 512
    // above.
    if (!IniGetInt(file, "default", key))
        gIniInt = 0;
    return int16_t(gIniInt);
}

void IniListSections(const std::string& file, std::vector<char>& out)
{
    out.clear();
    if (EnsureCached(file)) {
        const char* header = nullptr;
        for (const char* p = gIniCacheText; p < CacheEnd(); ++p) {
            if (*p == '[') {
                // A later '[' restarts the name, as in IniFindSection. Headers a and b give "a",
                // NUL, "b", NUL, NUL.
                header = p + 1;
            } else if (*p == ']' && header != nullptr) {
                out.insert(out.end(), header, p);
                out.push_back(0);
                header = nullptr;
            }
        }
    }
    out.push_back(0);
}
