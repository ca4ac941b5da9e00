// The map's vocabulary: the object kinds and the properties their classes
// read, by name, as the kinds' table gives them.
#include "tools/mapwriter/map_vocabulary.hpp"

#include <algorithm>
#include <cstdio>

#include "framework/base/common.hpp"
#include "game/objects/object_kinds.hpp"

namespace MapWriter {

namespace {

void Append(std::vector<PropertyName>& out, const KindPropertyList& list)
{
    out.insert(out.end(), list.items, list.items + list.count);
}

// A kind of the table as the converter reads it: the proto's and the
// instance's properties, then the class's own; and, for a kind placed by
// its type alone, its shared records in the order of their ids (as the
// reader writes a proto's records).
ObjectKind KindOf(const ObjectKindRow& row)
{
    ObjectKind kind;
    kind.type = row.type;
    kind.name = row.name;
    Append(kind.properties, ProtoKindProperties());
    Append(kind.properties, InstanceKindProperties());
    for (const KindPropertyList& list : row.own)
        Append(kind.properties, list);
    kind.anchor = row.anchor;
    const KindPlacement& placed = row.placed;
    if (placed.base == PLACE_NEEDS_PROTO)
        return kind;
    kind.placeable = true;
    kind.width = placed.width;
    kind.height = placed.height;
    if (placed.base == PLACE_DECOR || placed.base == PLACE_UNIT) {
        kind.proto.push_back(Byte(PROP_DYNAMIC, 1));
        kind.proto.push_back(Byte(PROP_UPDATED, 1));
    }
    if (placed.base == PLACE_UNIT)
        kind.proto.push_back(Byte(PROP_CONTACT_SHAPE, 1));
    for (uint16_t flag : placed.flags)
        if (flag != 0)
            kind.proto.push_back(Byte(flag, 1));
    if (placed.image != nullptr)
        kind.proto.push_back(String(PROP_IMAGE, placed.image));
    std::sort(kind.proto.begin(), kind.proto.end(), [](const Property& a, const Property& b) { return a.id < b.id; });
    return kind;
}

// A property's default as the editor's types file writes it.
std::string DefaultText(const PropertyName& p)
{
    if (p.typeCode == TYPE_STRING)
        return p.defaultText;
    char text[32];
    snprintf(text, sizeof text, "%.9g", p.defaultValue);
    return text;
}

const char* EditorType(uint8_t typeCode)
{
    switch (typeCode) {
    case TYPE_FLOAT: return "float";
    case TYPE_STRING: return "string";
    default: return "int";
    }
}

}  // namespace

const std::vector<ObjectKind>& ObjectKinds()
{
    static const std::vector<ObjectKind> kinds = [] {
        std::vector<ObjectKind> made;
        for (size_t i = 0; i < kObjectKindCount; ++i)
            made.push_back(KindOf(kObjectKinds[i]));
        return made;
    }();
    return kinds;
}

const ObjectKind* FindKind(int16_t type)
{
    for (const ObjectKind& kind : ObjectKinds())
        if (kind.type == type)
            return &kind;
    return nullptr;
}

const ObjectKind* FindKind(std::string_view name)
{
    for (const ObjectKind& kind : ObjectKinds())
        if (name == kind.name)
            return &kind;
    return nullptr;
}

const PropertyName* FindProperty(const ObjectKind& kind, uint16_t id)
{
    for (const PropertyName& p : kind.properties)
        if (p.id == id)
            return &p;
    return nullptr;
}

const PropertyName* FindProperty(const ObjectKind& kind, std::string_view name)
{
    for (const PropertyName& p : kind.properties)
        if (name == p.name)
            return &p;
    return nullptr;
}

std::string ObjectTypesXml()
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<objecttypes>\n";
    for (const ObjectKind& kind : ObjectKinds()) {
        out += " <objecttype name=\"" + std::string(kind.name) + "\" color=\"#a0a0a4\">\n";
        for (const PropertyName& p : kind.properties) {
            if (!p.designer)
                continue;
            out += "  <property name=\"" + std::string(p.name) + "\" type=\"" + EditorType(p.typeCode) +
                   "\" default=\"" + Orvo::XMLEncodeString(DefaultText(p)) + "\"/>\n";
        }
        out += " </objecttype>\n";
    }
    // The terrain's polylines: solid ground unless told otherwise.
    out += " <objecttype name=\"Segment\" color=\"#a0a0a4\">\n";
    out += "  <property name=\"flags\" type=\"int\" default=\"1\"/>\n";
    out += "  <property name=\"tag\" type=\"int\" default=\"0\"/>\n";
    out += " </objecttype>\n";
    out += "</objecttypes>\n";
    return out;
}

}  // namespace MapWriter
