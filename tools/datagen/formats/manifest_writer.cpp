/*
 * Stores each entry as a finished XML line under the latest group and joins the groups when the
 * text is requested. Attribute values and group ids are escaped, while element and attribute names
 * are written as given.
 */
#include "tools/datagen/formats/manifest_writer.hpp"

#include "framework/base/common.hpp"

namespace DataGen {

void ManifestWriter::BeginGroup(const std::string& id) { mGroups.push_back({id, {}}); }

void ManifestWriter::AddEntry(const std::string& kind, const Attributes& attributes)
{
    // Entries added before any group go into one named Default, so back() has a group to return.
    if (mGroups.empty())
        BeginGroup("Default");
    std::string line = "<" + kind;
    for (const auto& [name, value] : attributes)
        line += " " + name + "=\"" + Orvo::XMLEncodeString(value) + "\"";
    line += "/>";
    mGroups.back().lines.push_back(line);
}

std::string ManifestWriter::Text() const
{
    std::string out = "<ResourceManifest>\r\n";
    for (const Group& group : mGroups) {
        out += "  <Resources id=\"" + Orvo::XMLEncodeString(group.id) + "\">\r\n";
        for (const std::string& line : group.lines)
            out += "    " + line + "\r\n";
        out += "  </Resources>\r\n";
    }
    out += "</ResourceManifest>\r\n";
    return out;
}

}  // namespace DataGen
