// The XML resource manifest: groups of Image, Sound and Font entries, each
// an empty element with its attributes in the order given.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace DataGen {

using Attributes = std::vector<std::pair<std::string, std::string>>;

class ManifestWriter {
public:
    // Starts a group; the entries added next belong to it.
    void BeginGroup(const std::string& id);
    // kind is "Image", "Sound", "Font" or "SetDefaults".
    void AddEntry(const std::string& kind, const Attributes& attributes);
    // The whole manifest text (lines end with "\r\n", as on the game's
    // native platform).
    std::string Text() const;

private:
    struct Group {
        std::string id;
        std::vector<std::string> lines;
    };
    std::vector<Group> mGroups;
};

}  // namespace DataGen
