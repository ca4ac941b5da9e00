/*
 * Collects resource entries in groups and turns them into the text of an XML manifest. Entries are
 * stored as finished lines in the group begun last, so the order of calls is the order in the
 * text.
 */
#include "tools/datagen/manifest_writer.hpp"

namespace DataGen {

// Escapes in a single pass over the input, so the '&' of an inserted entity is not escaped again:
// "a<b" becomes "a&lt;b".
std::string EscapeXml(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

void ManifestWriter::BeginGroup(const std::string& id) { mGroups.push_back({id, {}}); }

void ManifestWriter::AddEntry(const std::string& kind, const Attributes& attributes)
{
    // An entry added before any group opens one, as back() below needs a group to exist.
    if (mGroups.empty())
        BeginGroup("Default");
    std::string line = "<" + kind;
    for (const auto& [name, value] : attributes)
        line += " " + name + "=\"" + EscapeXml(value) + "\"";
    line += "/>";
    mGroups.back().lines.push_back(line);
}

std::string ManifestWriter::Text() const
{
    std::string out = "<ResourceManifest>\r\n";
    for (const Group& group : mGroups) {
        out += "  <Resources id=\"" + EscapeXml(group.id) + "\">\r\n";
        for (const std::string& line : group.lines)
            out += "    " + line + "\r\n";
        out += "  </Resources>\r\n";
    }
    out += "</ResourceManifest>\r\n";
    return out;
}

}  // namespace DataGen
