// Writes INI text the game's INI reader takes: "[section]" lines, each
// followed by its "key=value" lines, every line ended by CR LF.
#pragma once

#include <string>

namespace DataGen {

class IniWriter {
public:
    // Starts a section; the keys that follow belong to it.
    void Section(const std::string& name);
    void Key(const std::string& name, const std::string& value);
    const std::string& Text() const { return mText; }

private:
    std::string mText;
};

}  // namespace DataGen
