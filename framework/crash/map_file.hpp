// Names the logical addresses of a crash report ("section:offset", four and
// up to eight hexadecimal digits) from a linker map: the nearest symbol at or
// below each address in its section, and the source line when the map lists
// line numbers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace Orvo {

class LinkerMap {
public:
    using Key = std::pair<uint32_t, uint32_t>;  // (section, offset)
    struct SourceLine {
        std::string file;
        int line = 0;
    };

    // Reads the map's text; lines are cut at 4095 characters. Lines that fit
    // none of the known forms are ignored.
    void Parse(const std::string& text);
    // Replaces every logical address in the report by the symbol's
    // undecorated name (with "+0x<distance>" when not on its start) and, when
    // known, its source line. Inserted text is never searched again.
    void Symbolise(std::string& report) const;

    const std::map<Key, std::string>& Symbols() const { return mSymbols; }
    const std::map<Key, SourceLine>& Lines() const { return mLines; }

private:
    void ParseLine(const std::string& line, std::string& currentSource);
    std::map<Key, std::string> mSymbols;
    std::map<Key, SourceLine> mLines;
};

// Hexadecimal digits only (0-9, A-F, a-f); an empty text is 0. False for any
// other character or a value over 32 bits.
bool ParseMapHex(const std::string& text, uint32_t& value);

// The symbol's name for people: demangled when it is a mangled C++ name,
// else as it stands.
std::string UndecorateSymbolName(const std::string& name);

}  // namespace Orvo
