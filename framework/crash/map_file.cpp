/*
 * Turns the text of a linker map into two ordered tables, symbols and source lines, and uses them
 * to rewrite section:offset addresses in a report. Parse cuts the text into lines and ParseLine
 * sorts them into the tables, carrying the current source name from a header line down to the
 * number rows below it. Symbolise looks addresses up in both tables, so Parse has to run first;
 * with no symbols the report stays as it was.
 */
#include "framework/crash/map_file.hpp"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>

namespace Orvo {

namespace {

constexpr size_t kMaxMapLine = 4095;

// The greatest entry not above the key in the key's section.
template <typename Value>
const std::pair<const LinkerMap::Key, Value>* FindAtOrBelow(const std::map<LinkerMap::Key, Value>& table,
                                                            const LinkerMap::Key& key)
{
    // upper_bound gives the first entry above the key, so the candidate is the one before it. With
    // entries at 0x1000 and 0x2000 of section 1, the key (1, 0x1800) steps back to 0x1000.
    auto it = table.upper_bound(key);
    if (it == table.begin())
        return nullptr;
    --it;
    // Keys are ordered by section first, so the step back can land in an earlier section, whose
    // entries say nothing about this address.
    if (it->first.first != key.first)
        return nullptr;
    return &*it;
}

std::string HexSuffix(const char* format, uint32_t value)
{
    char text[32];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

}  // namespace

bool ParseMapHex(const std::string& text, uint32_t& value)
{
    uint64_t v = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        // The value before this step is at most 0xFFFFFFFF, so one more digit cannot overflow 64
        // bits and the check below sees the true result.
        v = v * 16 + uint64_t(digit);
        if (v > 0xFFFFFFFFu)
            return false;
    }
    value = uint32_t(v);
    return true;
}

std::string UndecorateSymbolName(const std::string& name)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (status != 0 || demangled == nullptr) {
        // __cxa_demangle returns malloc memory that the caller must free; free accepts null, so
        // one call serves both kinds of failure.
        std::free(demangled);
        return name;
    }
    std::string result = demangled;
    std::free(demangled);
    return result;
}

void LinkerMap::Parse(const std::string& text)
{
    std::string currentSource;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, std::min(end - start, kMaxMapLine));
        // The carriage return is dropped only from a line that was not cut, where the last
        // character really is the line's end.
        if (!line.empty() && line.back() == '\r' && end - start <= kMaxMapLine)
            line.pop_back();
        ParseLine(line, currentSource);
        start = end + 1;
    }
}

void LinkerMap::ParseLine(const std::string& line, std::string& currentSource)
{
    // " 0001:00001000       name   address  object"
    if (line.size() > 22 && line[5] == ':') {
        uint32_t section = 0, offset = 0;
        if (ParseMapHex(line.substr(1, 4), section) && ParseMapHex(line.substr(6, 8), offset) && line[20] == ' ') {
            const size_t space = line.find(' ', 21);
            if (space != std::string::npos)
                mSymbols[{section, offset}] = line.substr(21, space - 21);
        }
        return;
    }
    // "Line numbers for obj(source.cpp) segment .text"
    if (line.compare(0, 12, "Line numbers") == 0) {
        const size_t open = line.find('(');
        const size_t close = line.rfind(')');
        if (open == std::string::npos)
            currentSource = line.substr(line.size());
        else if (close == std::string::npos || close <= open)
            currentSource = line.substr(open + 1);
        else
            currentSource = line.substr(open + 1, close - open - 1);
        return;
    }
    // Four entries of 20 columns: "  line section:offset".
    if (!currentSource.empty() && line.size() == 80) {
        // Within each 20 columns, 0-5 hold the line number, 7-10 the section and 12-19 the offset.
        // Blank columns fail the hexadecimal check and add nothing.
        for (size_t c = 0; c < 80; c += 20) {
            uint32_t section = 0, offset = 0;
            if (ParseMapHex(line.substr(c + 7, 4), section) && ParseMapHex(line.substr(c + 12, 8), offset))
                mLines[{section, offset}] = SourceLine{currentSource, std::atoi(line.substr(c, 6).c_str())};
        }
    }
}

void LinkerMap::Symbolise(std::string& report) const
{
    // Four section digits must stand before the colon, so the first possible colon is at index 4
    // and p - 4 never goes below zero.
    size_t p = 4;
    while (p < report.size()) {
        if (report[p] != ':') {
            ++p;
            continue;
        }
        uint32_t section = 0, offset = 0;
        const std::string offsetText = report.substr(p + 1, 8);
        if (!ParseMapHex(report.substr(p - 4, 4), section) || !ParseMapHex(offsetText, offset)) {
            ++p;
            continue;
        }
        const auto* symbol = FindAtOrBelow(mSymbols, Key{section, offset});
        if (symbol == nullptr) {
            ++p;
            continue;
        }
        std::string text = UndecorateSymbolName(symbol->second);
        // For a symbol at 0x1000 and an address at 0x1234 this appends "+0x234".
        if (offset != symbol->first.second)
            text += HexSuffix("+0x%X", offset - symbol->first.second);
        if (const auto* line = FindAtOrBelow(mLines, Key{section, offset}); line != nullptr) {
            char lineText[64];
            std::snprintf(lineText, sizeof(lineText), " line %d +0x%X", line->second.line,
                          offset - line->first.second);
            text += "\r\n    " + line->second.file + lineText;
        }
        // The address is the four digits before the colon, the colon and
        // what was read after it: never more than the report holds.
        const size_t replaced = 4 + 1 + offsetText.size();
        report.replace(p - 4, replaced, text);
        // Moves to four characters past the inserted text, the first place where a colon can have
        // four digits of the remaining report before it.
        p = p - 4 + text.size() + 4;
    }
}

}  // namespace Orvo
