// Levels as editor maps: writing and reading ".tmx" files.
#include "tools/mapwriter/tmx_level.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "framework/base/common.hpp"
#include "framework/resources/xml_parser.hpp"
#include "game/objects/tutorial.hpp"
#include "platform/files/files.hpp"
#include "tools/mapwriter/map_vocabulary.hpp"

namespace MapWriter {

namespace {

// The side of the editor's grid squares. The map's size in tiles is rounded up to it, while the
// exact size travels in the properties map_width and map_height, which are what the reader uses.
constexpr int kEditorTileSize = 32;
// Terrain reaches at most this far from the map's centre: the level's own
// edges lie far beyond any map, and nothing past this is ever met.
constexpr float kFarthestTerrain = 1.0e7f;
// The largest editor map or tile set read: a map of the most objects a level
// holds (65,535) is some 30 MiB; the sample maps are under 100 KiB.
constexpr size_t kMaxEditorFileSize = size_t(64) << 20;
// The largest map side, and so the largest object.
constexpr int64_t kLargestMapSide = 1 << 20;
// Tile ids: the editor keeps the top four bits of a tile object's id for
// its flips.
constexpr int64_t kLargestTileId = 0x0FFFFFFF;
// The reader tells its special groups from level layers by name alone. WriteTmx therefore refuses
// a level layer that bears one of these three names: it would come back as protos, terrain or
// objects without a layer.
constexpr const char* kProtoLayer = "protos";
constexpr const char* kTerrainLayer = "terrain";
// Objects that are members of no level layer.
constexpr const char* kNoLayer = "no layer";
// The editor type of terrain pieces. On reading it matters only for a piece without flags, which
// this type makes solid.
constexpr const char* kSegmentType = "Segment";
// The map property that tells how the map gives its objects' places: with
// "corner" each object's x and y are its rectangle's top left, as the editor
// shows it, and the converter turns them into the game's place (the kind's
// anchor); a map without it gives the game's places themselves (the maps
// from before tools/mapwriter/editor_corners.py).
constexpr const char* kPlacesProperty = "object_places";
constexpr const char* kCornerPlaces = "corner";

// How far the game's place of an object lies from the top left of its
// rectangle (w x h) that the editor shows: by the kind's anchor, or for a
// kind placed at its corner by its own offset records (the game draws it
// from its place moved by them).
void AnchorShift(uint8_t anchor, double w, double h, double offsetX, double offsetY, double* dx, double* dy)
{
    // The reader adds this shift to the corner and the writer takes it away, so both must get it
    // here for a place to survive a round trip. A rectangle of 64 x 32 gives (32, 16) for the
    // centre and (32, 32) for the feet; a corner kind with offsets of -8 gives (8, 8), whatever
    // its size.
    switch (anchor) {
    case ANCHOR_CENTRE: *dx = w / 2, *dy = h / 2; break;
    case ANCHOR_FEET: *dx = w / 2, *dy = h; break;
    default: *dx = -offsetX, *dy = -offsetY; break;
    }
}

// ---- values as text

struct CodeSuffix {
    uint8_t code;
    const char* suffix;
};
// Used in both directions: SuffixOf looks up the text for a code when writing, and Reader::Records
// the code for a text when reading. A new type code also needs its case in ValueText,
// SameValueWidth, MakeRecord and IntegerOf.
constexpr CodeSuffix kSuffixes[] = {{TYPE_I32, "i32"}, {TYPE_I16, "i16"}, {TYPE_I8, "i8"},   {TYPE_U32, "u32"},
                                    {TYPE_U16, "u16"}, {TYPE_U8, "u8"},   {TYPE_FLOAT, "f"}, {TYPE_STRING, "s"}};

// Null for a code outside the table, which the writer takes as a record it cannot show.
const char* SuffixOf(uint8_t code)
{
    for (const CodeSuffix& s : kSuffixes)
        if (s.code == code)
            return s.suffix;
    return nullptr;
}

// The shortest text that reads back as the same float.
std::string FloatText(float value)
{
    char text[40];
    // Nine digits are enough to tell any two floats apart, so the loop ends with an exact text for
    // every finite value. 0.1f is done at six digits as 0.1, while a third needs eight:
    // 0.33333334.
    for (int precision = 6; precision <= 9; ++precision) {
        snprintf(text, sizeof text, "%.*g", precision, double(value));
        if (strtof(text, nullptr) == value)
            break;
    }
    return text;
}

// The shortest text t for which float(offset + t) is the value, as the
// reader adds it: a place shifted by the half map (offset -half) or a
// polyline's point relative to its first (offset the first).
std::string OffsetText(float value, double offset)
{
    char text[40];
    // The test repeats the reader's own sum, in double and then cut to float, because a text that
    // is exact for the difference alone could still round to a neighbouring float after the
    // addition. For -1990 with the offset -2000 the text is 10.
    for (int precision = 6; precision <= 17; ++precision) {
        snprintf(text, sizeof text, "%.*g", precision, double(value) - offset);
        if (float(offset + strtod(text, nullptr)) == value)
            break;
    }
    return text;
}
// The editor counts from the top left and the game from the middle: -1990 on a map 4000 wide
// becomes -1990 + 2000 = 10.
std::string ShiftedText(float value, double half) { return OffsetText(value, -half); }

// Two lower-case digits a byte, the high half first, so 0xAF becomes af and the text is twice as
// long as the data.
std::string Hex(const uint8_t* bytes, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

// The length must match exactly, so neither a short nor a long text is accepted. On a bad digit
// the bytes before it have already been stored; the callers give up the whole map then and do not
// use them.
bool FromHex(const std::string& text, uint8_t* bytes, size_t size)
{
    if (text.size() != size * 2)
        return false;
    for (size_t i = 0; i < size; ++i) {
        unsigned value = 0;
        // Both characters are tested on their own because sscanf also takes blanks and signs: it
        // would read +5 as the number 5.
        if (sscanf(text.c_str() + 2 * i, "%2x", &value) != 1 || !isxdigit(text[2 * i]) || !isxdigit(text[2 * i + 1]))
            return false;
        bytes[i] = uint8_t(value);
    }
    return true;
}

// Puts the number together from its bytes, lowest first: 2C 01 gives 300. A value shorter than T
// is filled up with zeros instead of being read past its end. The copy takes the first bytes of
// the 64-bit number, which are its low ones on a little-endian machine.
template <typename T>
T Little(const Bytes& value)
{
    uint64_t bits = 0;
    for (size_t i = 0; i < sizeof(T) && i < value.size(); ++i)
        bits |= uint64_t(value[i]) << (8 * i);
    T out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

// The record's value as the editor's property type and text.
void ValueText(const Property& p, std::string* type, std::string* text)
{
    switch (p.typeCode) {
    case TYPE_I32: *type = "int"; *text = std::to_string(Little<int32_t>(p.value)); return;
    case TYPE_I16: *type = "int"; *text = std::to_string(Little<int16_t>(p.value)); return;
    case TYPE_I8: *type = "int"; *text = std::to_string(Little<int8_t>(p.value)); return;
    case TYPE_U32: *type = "int"; *text = std::to_string(Little<uint32_t>(p.value)); return;
    case TYPE_U16: *type = "int"; *text = std::to_string(Little<uint16_t>(p.value)); return;
    case TYPE_U8: *type = "int"; *text = std::to_string(Little<uint8_t>(p.value)); return;
    case TYPE_FLOAT: *type = "float"; *text = FloatText(Little<float>(p.value)); return;
    // The text stops before the first zero byte, so the terminator of a string record does not
    // reach the editor.
    default:
        *type = "string";
        *text = std::string(p.value.begin(), std::find(p.value.begin(), p.value.end(), uint8_t(0)));
    }
}

// Little would quietly fill up or cut a value of the wrong size, so the writer asks this first.
// The default case is meant for strings, which must end in a zero byte; codes outside the table
// have to be ruled out before the call.
bool SameValueWidth(uint8_t code, const Property& p)
{
    switch (code) {
    case TYPE_I32:
    case TYPE_U32:
    case TYPE_FLOAT: return p.value.size() == 4;
    case TYPE_I16:
    case TYPE_U16: return p.value.size() == 2;
    case TYPE_I8:
    case TYPE_U8: return p.value.size() == 1;
    default: return !p.value.empty() && p.value.back() == 0;
    }
}

// ---- writing

bool IsGeometry(uint16_t id) { return id == PROP_X || id == PROP_Y || id == PROP_WIDTH || id == PROP_HEIGHT; }

// The order the reader puts the records in when no "order" is given.
std::vector<uint16_t> UsualOrder(std::vector<uint16_t> ids, bool object)
{
    // Place and size come first in their fixed sequence, as far as they are present, then the rest
    // by rising id. An object with x, y and two other records of ids 40 and 12 gets x, y, 12, 40.
    // For a proto the place and size have no special rank and are sorted with the others. Writer
    // and reader both rely on this, so a change here alters what a map without an order means.
    std::vector<uint16_t> order;
    if (object)
        for (uint16_t id : {PROP_X, PROP_Y, PROP_WIDTH, PROP_HEIGHT})
            if (std::find(ids.begin(), ids.end(), id) != ids.end())
                order.push_back(id);
    std::sort(ids.begin(), ids.end());
    for (uint16_t id : ids)
        if (!(object && IsGeometry(id)))
            order.push_back(id);
    return order;
}

// Gathers the document's text in out. When a record is refused, the reason is left in error and
// the caller drops the text gathered so far.
struct Writer {
    std::string out;
    std::string error;

    void Property(const std::string& name, const std::string& type, const std::string& value, int indent = 4)
    {
        out += std::string(size_t(indent), ' ') + "<property name=\"" + Orvo::XMLEncodeString(name) + "\"";
        // PropertiesOf takes a property without a type for a string, so the two must agree on this
        // default.
        if (type != "string")
            out += " type=\"" + type + "\"";
        out += " value=\"" + Orvo::XMLEncodeString(value) + "\"/>\n";
    }

    // The records other than the place and size as properties, and the
    // record order where it is not the usual one. `extra` are written first.
    bool Records(const ObjectKind& kind, const std::vector<MapWriter::Property>& records, bool object,
                 const std::vector<std::array<std::string, 3>>& extra, const std::string& where,
                 bool forceOrder = false)
    {
        std::vector<uint16_t> ids;
        std::vector<std::array<std::string, 3>> lines = extra;
        for (const MapWriter::Property& p : records) {
            // The reader keeps one value per property, so a second record with the same id could
            // not be told apart from the first and is refused here.
            if (std::find(ids.begin(), ids.end(), p.id) != ids.end()) {
                error = where + " holds property " + std::to_string(p.id) + " twice";
                return false;
            }
            ids.push_back(p.id);
            const PropertyName* name = FindProperty(kind, p.id);
            // The suffix test must come before the width test, which treats every code it does not
            // list as a string.
            if (name == nullptr || SuffixOf(p.typeCode) == nullptr || !SameValueWidth(p.typeCode, p)) {
                error = where + " holds property " + std::to_string(p.id) + " that a " + kind.name + " does not read";
                return false;
            }
            // The object's own attributes carry these. Their ids were noted above all the same,
            // because they count when the record order is compared with the usual one.
            if (object && IsGeometry(p.id))
                continue;
            std::string type, text, key = name->name;
            // A record whose type differs from the one its kind expects carries its type in the
            // key, as in name:i16; the reader splits the key at the colon and builds the record
            // with that type.
            if (p.typeCode != name->typeCode)
                key += std::string(":") + SuffixOf(p.typeCode);
            ValueText(p, &type, &text);
            lines.push_back({key, type, text});
        }
        // The order is left out where the reader would arrive at it by itself. A forced order may
        // be empty, for an object without any record: its mere presence tells the reader not to
        // add a place.
        if (forceOrder || ids != UsualOrder(ids, object)) {
            std::string order;
            for (uint16_t id : ids)
                order += (order.empty() ? "" : ",") + std::string(FindProperty(kind, id)->name);
            lines.push_back({"order", "string", order});
        }
        // Sorted by name, the lines do not depend on the record order, which the order line alone
        // preserves.
        std::sort(lines.begin(), lines.end());
        if (lines.empty())
            return true;
        out += "   <properties>\n";
        for (const auto& line : lines)
            Property(line[0], line[1], line[2]);
        out += "   </properties>\n";
        return true;
    }
};

// Gives the first record with that id, or null. The pointer leads into the vector and is good only
// until records are added to it or removed.
const MapWriter::Property* Find(const std::vector<MapWriter::Property>& records, uint16_t id)
{
    for (const MapWriter::Property& p : records)
        if (p.id == id)
            return &p;
    return nullptr;
}

// A layer has no place for a header in the editor's map, so WriteTmx accepts only layers whose
// header equals a freshly made one.
bool DefaultHeader(const ObjectHeader& header)
{
    const ObjectHeader plain;
    return header.parent == plain.parent && header.corners == plain.corners;
}

// ---- reading

struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    // Held by value, so adding a child may move its siblings in memory. Pointers into the tree are
    // good only once the vectors they lead into have stopped growing.
    std::vector<Element> children;
};

// Builds the tree of elements from the parser's stream of start and end tags; nodes of other
// kinds, such as text between tags, are passed over. The root may be partly filled when this
// returns false.
bool ParseDocument(const std::string& path, Element* root, std::string* error)
{
    // A regular file of a bounded size, read whole before it is parsed: a
    // pipe or a device in its place is refused at once, never read forever.
    std::vector<uint8_t> bytes;
    std::string why;
    switch (Platform::ReadKeptFile(path, bytes, why, kMaxEditorFileSize)) {
    case Platform::FileRead::Read: break;
    case Platform::FileRead::Missing: *error = "cannot open: no such file"; return false;
    case Platform::FileRead::Unreadable: *error = "cannot read: " + why; return false;
    case Platform::FileRead::TooLarge: *error = "too large: " + why; return false;
    }
    Orvo::XMLParser parser;
    parser.OpenDocumentBytes(path, std::move(bytes));
    // The chain from the root to the element being read. When a child is added only its closed
    // siblings can move, and none of those is in this chain, so the pointers stay good.
    std::vector<Element*> open;
    Orvo::XMLNode node;
    // Needed beside the stack, which is empty both before the root starts and after it has ended:
    // without it a second root would overwrite the first.
    bool sawRoot = false;
    while (parser.ReadNode(&node)) {
        if (node.type == Orvo::XMLNode::kStart) {
            Element* element = nullptr;
            if (open.empty()) {
                if (sawRoot) {
                    *error = "more than one root element";
                    return false;
                }
                sawRoot = true;
                element = root;
            } else {
                open.back()->children.push_back({});
                element = &open.back()->children.back();
            }
            element->name = node.value;
            element->attributes = node.attributes;
            open.push_back(element);
        } else if (node.type == Orvo::XMLNode::kEnd) {
            // The stack is tested first because an end tag after the root's own would otherwise
            // look at the back of an empty vector.
            if (open.empty() || open.back()->name != node.value) {
                *error = "line " + std::to_string(parser.LineNumber()) + ": unexpected end tag " + node.value;
                return false;
            }
            open.pop_back();
        }
    }
    // The loop also ends when the parser fails, so this is asked before the tree is judged
    // complete.
    if (parser.Failed()) {
        *error = "line " + std::to_string(parser.LineNumber()) + ": " + parser.ErrorText();
        return false;
    }
    // Catches a document without any element as well as one that stops while some are still open.
    if (!sawRoot || !open.empty()) {
        *error = "the document ends inside an element";
        return false;
    }
    return true;
}

// Null only when the attribute is absent; an empty one gives a pointer to an empty text.
const std::string* Attribute(const Element& element, const char* name)
{
    auto it = element.attributes.find(name);
    return it == element.attributes.end() ? nullptr : &it->second;
}

// The fallback stands in for an absent attribute, not for an empty one. Without a fallback an
// absent number becomes an empty text, which ParseInt and ParseDouble refuse, so such an attribute
// is required.
std::string AttributeOr(const Element& element, const char* name, const std::string& fallback = "")
{
    const std::string* value = Attribute(element, name);
    return value == nullptr ? fallback : *value;
}

bool ParseDouble(const std::string& text, double* value)
{
    // On an empty text strtod stops where it began, which is also the text's end, so the test
    // below would accept it as 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    *value = strtod(text.c_str(), &end);
    // The whole text must be used up, so 12px is refused, and so are the words nan and inf, which
    // strtod would take as numbers.
    return end == text.c_str() + text.size() && std::isfinite(*value);
}

bool ParseInt(const std::string& text, int64_t* value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a value left from an
    // earlier call would make a good number fail.
    errno = 0;
    *value = strtoll(text.c_str(), &end, 10);
    return end == text.c_str() + text.size() && errno == 0;
}

struct EditorProperty {
    std::string type, value;
};
using EditorProperties = std::map<std::string, EditorProperty>;

// Reads the property lists directly below the element into a map by name. Where a name comes twice
// the later value wins, and a property without a type is a string.
EditorProperties PropertiesOf(const Element& element)
{
    EditorProperties out;
    for (const Element& child : element.children)
        if (child.name == "properties")
            for (const Element& p : child.children)
                if (p.name == "property")
                    out[AttributeOr(p, "name")] = {AttributeOr(p, "type", "string"), AttributeOr(p, "value")};
    return out;
}

// The record of a value of that type code, or false when the text does not
// fit it.
bool MakeRecord(uint16_t id, uint8_t code, const std::string& text, MapWriter::Property* record)
{
    // Every number is parsed into a wider type and tested against the range of its code before it
    // is narrowed, so 300 for a one-byte value is an error and does not become 44. The record is
    // left untouched when the text is refused.
    int64_t n = 0;
    double d = 0;
    switch (code) {
    case TYPE_I32:
        if (!ParseInt(text, &n) || n < INT32_MIN || n > INT32_MAX) return false;
        *record = I32(id, int32_t(n));
        return true;
    case TYPE_I16:
        if (!ParseInt(text, &n) || n < INT16_MIN || n > INT16_MAX) return false;
        *record = I16(id, int16_t(n));
        return true;
    case TYPE_I8:
        if (!ParseInt(text, &n) || n < INT8_MIN || n > INT8_MAX) return false;
        *record = Byte(id, uint8_t(int8_t(n)));
        // Byte makes an unsigned record, so the code is put right afterwards. The value -1 is
        // stored as 255 and read back through int8_t as -1.
        record->typeCode = TYPE_I8;
        return true;
    case TYPE_U32:
        if (!ParseInt(text, &n) || n < 0 || n > int64_t(UINT32_MAX)) return false;
        *record = U32(id, uint32_t(n));
        return true;
    case TYPE_U16:
        if (!ParseInt(text, &n) || n < 0 || n > UINT16_MAX) return false;
        *record = U16(id, uint16_t(n));
        return true;
    case TYPE_U8:
        // The editor writes a true flag as "true".
        if (text == "true" || text == "false") {
            *record = Byte(id, text == "true" ? 1 : 0);
            return true;
        }
        if (!ParseInt(text, &n) || n < 0 || n > UINT8_MAX) return false;
        *record = Byte(id, uint8_t(n));
        return true;
    case TYPE_FLOAT:
        // The bound lies just below the largest float, so the conversion cannot overflow.
        if (!ParseDouble(text, &d) || std::fabs(d) > 3.4e38) return false;
        *record = Float(id, float(d));
        return true;
    default:
        // Text ends at its first zero byte when a record is turned back into text, so one inside
        // it would cut off the rest.
        if (text.find('\0') != std::string::npos) return false;
        *record = String(id, text);
        return true;
    }
}

// The value of an integer record (0 for a float or a text).
int64_t IntegerOf(const MapWriter::Property& p)
{
    switch (p.typeCode) {
    case TYPE_I32: return Little<int32_t>(p.value);
    case TYPE_I16: return Little<int16_t>(p.value);
    case TYPE_I8: return Little<int8_t>(p.value);
    case TYPE_U32: return Little<uint32_t>(p.value);
    case TYPE_U16: return Little<uint16_t>(p.value);
    case TYPE_U8: return Little<uint8_t>(p.value);
    // Zero passes the table check in Reader::Records whatever the table's size, so a float or text
    // record is not held to it.
    default: return 0;
    }
}

// Carries the map's file name and the message of a failed step through the reading.
struct Reader {
    std::string mapName;
    std::string error;

    // Returns false in each case, so a check can report and leave in one statement. The message
    // runs from the file to the place to the reason, and the place is left out when it is empty.
    bool Fail(const std::string& where, const std::string& text)
    {
        error = mapName + ": " + where + (where.empty() ? "" : ": ") + text;
        return false;
    }

    // The records of the properties by name (all but those skipped), in
    // the order given by "order" then the usual one; place and size come
    // from `geometry`.
    bool Records(const ObjectKind& kind, const EditorProperties& properties, bool object,
                 const std::vector<MapWriter::Property>& geometry, const std::set<std::string>& skipped,
                 const std::string& where, std::vector<MapWriter::Property>* records)
    {
        // The place and size are put in first, so that they take part in the duplicate check and
        // in the ordering like records given by name.
        std::vector<MapWriter::Property> found = geometry;
        for (const auto& [key, property] : properties) {
            if (skipped.count(key) != 0 || key == "order")
                continue;
            // Without a colon, find gives npos and substr takes the whole key.
            const size_t colon = key.find(':');
            const std::string name = key.substr(0, colon);
            const PropertyName* known = FindProperty(kind, name);
            // An object's place and size come from its rectangle, so naming them as properties is
            // refused: there would be two sources for one record. A proto has no rectangle and may
            // hold them as properties.
            if (known == nullptr || (object && IsGeometry(known->id)))
                return Fail(where, "unknown property '" + key + "' of a " + kind.name);
            uint8_t code = known->typeCode;
            if (colon != std::string::npos) {
                code = 0;
                for (const CodeSuffix& s : kSuffixes)
                    if (key.substr(colon + 1) == s.suffix)
                        code = s.code;
                if (code == 0)
                    return Fail(where, "unknown value type in '" + key + "'");
            }
            // The map of properties rules out equal keys, but name and name:i16 are two keys for
            // one id.
            if (std::any_of(found.begin(), found.end(), [&](const MapWriter::Property& p) { return p.id == known->id; }))
                return Fail(where, "property '" + name + "' given twice");
            MapWriter::Property record;
            if (!MakeRecord(known->id, code, property.value, &record))
                return Fail(where, "property '" + key + "' has a value out of its range: '" + property.value + "'");
            // A count other than 0 marks a value that is an index into a table of that many
            // entries, so a count of 5 allows 0 to 4.
            if (known->count != 0) {
                const int64_t value = IntegerOf(record);
                if (value < 0 || value >= int64_t(known->count))
                    return Fail(where, "property '" + name + "' is " + std::to_string(value) + ", outside a " + kind.name +
                                           "'s table (0 to " + std::to_string(known->count - 1) + ")");
            }
            found.push_back(record);
        }
        std::vector<uint16_t> ids;
        for (const MapWriter::Property& p : found)
            ids.push_back(p.id);
        std::vector<uint16_t> order;
        auto it = properties.find("order");
        if (it != properties.end()) {
            size_t start = 0;
            const std::string& text = it->second.value;
            // An empty text names nothing and skips the loop. Otherwise the last name is followed
            // by no comma, min then gives the text's end, and start moves one past it, which ends
            // the loop. A comma at the very end leaves an empty name, which is looked up like the
            // others.
            while (start <= text.size() && !text.empty()) {
                const size_t comma = std::min(text.find(',', start), text.size());
                const PropertyName* known = FindProperty(kind, text.substr(start, comma - start));
                if (known == nullptr)
                    return Fail(where, "unknown property '" + text.substr(start, comma - start) + "' in its order");
                // A known name whose record is absent, or that comes a second time, is passed over
                // without an error, so an order stays usable after a property has been deleted in
                // the editor.
                if (std::find(ids.begin(), ids.end(), known->id) != ids.end() &&
                    std::find(order.begin(), order.end(), known->id) == order.end())
                    order.push_back(known->id);
                start = comma + 1;
            }
        }
        // Records that the order does not name are kept: they follow it in the usual sequence.
        std::vector<uint16_t> rest;
        for (uint16_t id : ids)
            if (std::find(order.begin(), order.end(), id) == order.end())
                rest.push_back(id);
        for (uint16_t id : UsualOrder(rest, object))
            order.push_back(id);
        records->clear();
        // The order holds only ids taken from found, so Find cannot return null here.
        for (uint16_t id : order)
            records->push_back(*Find(found, id));
        return true;
    }
};

// A tile set: its first tile id, its tile count and each tile's image
// (an image collection) or the one image of the set.
struct TileSet {
    int64_t first = 0, count = 0;
    // Keyed by the tile's id within the set; the number a map object uses is that id plus first.
    std::map<int64_t, std::string> images;
    std::string image;
};

// The path the game reads an image by: from its "data/" folder on.
std::string GameImagePath(const std::string& source)
{
    // The last such folder counts, and the slash before it is dropped: ../../data/images/a.png
    // becomes data/images/a.png. A path without one is kept as it is.
    const size_t at = source.rfind("/data/");
    if (at != std::string::npos)
        return source.substr(at + 1);
    return source;
}

// The tile set of a map's element: its own, or the one its "source" file
// (beside the map) holds.
bool ReadTileSet(const Element& element, const std::string& folder, TileSet* set, std::string* error)
{
    // The first id is read from the map's own element even when the set lies in a file, because it
    // depends on how the map numbers its sets.
    if (!ParseInt(AttributeOr(element, "firstgid"), &set->first) || set->first < 1 || set->first > kLargestTileId) {
        *error = "a tile set without its first id (1 to " + std::to_string(kLargestTileId) + ")";
        return false;
    }
    Element file;
    // The body is the element that holds the tiles: this one, or the root of the source file,
    // which must live until the end of the function.
    const Element* body = &element;
    if (const std::string* source = Attribute(element, "source")) {
        std::string why;
        // Two dots are refused wherever they stand in the name, and so is a path from the root,
        // which keeps the joined path within the map's folder as far as its text goes.
        if (source->find("..") != std::string::npos || (!source->empty() && (*source)[0] == '/')) {
            *error = "tile set " + *source + " must lie beside the map";
            return false;
        }
        // The reason is still empty when the file was parsed but its root is something else, which
        // picks the second message.
        if (!ParseDocument(folder + "/" + *source, &file, &why) || file.name != "tileset") {
            *error = "tile set " + *source + ": " + (why.empty() ? "not a tile set" : why);
            return false;
        }
        body = &file;
    }
    if (!ParseInt(AttributeOr(*body, "tilecount", "0"), &set->count) || set->count < 0 || set->count > kLargestTileId) {
        *error = "a tile set with a bad tile count (0 to " + std::to_string(kLargestTileId) + ")";
        return false;
    }
    for (const Element& child : body->children) {
        if (child.name == "image")
            set->image = AttributeOr(child, "source");
        if (child.name != "tile")
            continue;
        int64_t id = 0;
        // An object's tile is looked up among the count ids from first on, so a tile beyond the
        // count could not be reached by that lookup.
        if (!ParseInt(AttributeOr(child, "id"), &id) || id < 0 || id >= set->count) {
            *error = "a tile set's tile lies outside its count";
            return false;
        }
        for (const Element& image : child.children)
            if (image.name == "image")
                set->images[id] = AttributeOr(image, "source");
    }
    return true;
}

// An object as the editor shows it: its id, and its name where it has one.
std::string ObjectName(int64_t id, const Element& element)
{
    const std::string name = AttributeOr(element, "name");
    return "object " + std::to_string(id) + (name.empty() ? "" : " '" + name + "'");
}

// For messages only: %g keeps six significant digits, which is too coarse for data.
std::string Place(double x, double y)
{
    char text[64];
    snprintf(text, sizeof text, "(%g, %g)", x, y);
    return text;
}

}  // namespace

// Writes the groups in a fixed order: protos, unlayered objects if there are some, the level
// layers, then terrain. What the editor's map has no place for is refused instead of being
// dropped, and the caller's text is set only at the very end, so it stays unchanged on failure.
// The failure text may be null.
bool WriteTmx(const TmxLevel& level, std::string* text, std::string* failure)
{
    const Map& map = level.map;
    Writer w;
    auto fail = [&](const std::string& why) {
        if (failure != nullptr)
            *failure = why;
        return false;
    };
    // A layer's group carries its name and parallax and nothing else, so a layer with further data
    // could not be read back as it was.
    for (const Layer& layer : map.layers)
        if (layer.type != kTypeLayer || !layer.protoProperties.empty() || !DefaultHeader(layer.header) ||
            !layer.extraMembers.empty() || !layer.properties.empty())
            return fail("layer '" + layer.name + "' holds records of its own");
    bool unlayered = false;
    for (size_t i = 0; i < map.objects.size(); ++i) {
        if (map.objects[i].layer >= int32_t(map.layers.size()))
            return fail("object " + std::to_string(i + 1) + " names a layer the map lacks");
        // Collected for the whole map, so that the extra group is written only when an object
        // needs it.
        unlayered = unlayered || map.objects[i].layer < 0;
    }
    for (const Layer& layer : map.layers)
        if (layer.name == kProtoLayer || layer.name == kTerrainLayer || layer.name == kNoLayer)
            return fail("a level layer is named '" + layer.name + "', which the editor's map keeps for its own");

    const double halfWidth = map.width / 2.0, halfHeight = map.height / 2.0;
    const size_t objectIds = map.objects.size(), protoIds = map.protos.size();
    // The ids run on without a gap: objects first, then protos, then segments. With 10 objects, 3
    // protos and 5 segments the protos get 11 to 13, the segments 14 to 18, and the next free id
    // is 19. An object's id is thereby its number in the map, which the parent links rely on.
    const size_t nextId = objectIds + protoIds + map.segments.size() + 1;
    w.out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    w.out += "<map version=\"1.8\" tiledversion=\"1.8.2\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"" +
             std::to_string((map.width + kEditorTileSize - 1) / kEditorTileSize) + "\" height=\"" +
             std::to_string((map.height + kEditorTileSize - 1) / kEditorTileSize) + "\" tilewidth=\"" +
             std::to_string(kEditorTileSize) + "\" tileheight=\"" + std::to_string(kEditorTileSize) +
             "\" infinite=\"0\" nextlayerid=\"" + std::to_string(map.layers.size() + 3) + "\" nextobjectid=\"" +
             std::to_string(nextId) + "\">\n";
    w.out += " <properties>\n";
    // A header of zeros is left out; the reader then keeps the zeros a fresh map starts with.
    const bool zeroHeader = std::all_of(map.rawHeader.begin(), map.rawHeader.end(), [](uint8_t b) { return b == 0; });
    std::vector<std::array<std::string, 3>> mapProperties = {
        {"format_version", "int", std::to_string(map.version)},
        {"look", "int", std::to_string(level.look)},
        {"map_height", "int", std::to_string(map.height)},
        {"map_width", "int", std::to_string(map.width)},
        {kPlacesProperty, "string", kCornerPlaces},
        {"settings", "string", Hex(map.settings.data(), map.settings.size())},
    };
    if (!zeroHeader)
        mapProperties.push_back({"header", "string", Hex(map.rawHeader.data(), map.rawHeader.size())});
    // The optional header was added at the end, so the list is sorted again by name.
    std::sort(mapProperties.begin(), mapProperties.end());
    for (const auto& p : mapProperties)
        w.Property(p[0], p[1], p[2], 2);
    w.out += " </properties>\n";

    // The set is only named here for the editor's use: the objects written below show no tile and
    // point to their proto by id.
    if (!level.tileSet.empty())
        w.out += " <tileset firstgid=\"1\" source=\"" + Orvo::XMLEncodeString(level.tileSet) + "\"/>\n";
    int layerId = 1;
    w.out += " <objectgroup id=\"" + std::to_string(layerId++) + "\" name=\"" + kProtoLayer + "\" visible=\"0\">\n";
    for (size_t i = 0; i < map.protos.size(); ++i) {
        const Proto& proto = map.protos[i];
        // Every proto is checked before the first object is written, so the objects may use the
        // kind of their proto without asking again.
        const ObjectKind* kind = FindKind(proto.type);
        if (kind == nullptr)
            return fail("proto " + std::to_string(i) + " is of the unknown type " + std::to_string(proto.type));
        w.out += "  <object id=\"" + std::to_string(objectIds + i + 1) + "\" type=\"" + kind->name + "\" x=\"0\" y=\"0\">\n";
        // As a proto has no rectangle, its place and size go out as ordinary properties.
        if (!w.Records(*kind, proto.properties, false, {}, "proto " + std::to_string(i)))
            return fail(w.error);
        w.out += "   <point/>\n  </object>\n";
    }
    w.out += " </objectgroup>\n";

    // Index -1 stands for the objects without a layer and is visited only when there are some. The
    // level layers follow in their own order, and the reader numbers them as it meets them, so
    // their indices are kept.
    for (int32_t index = unlayered ? -1 : 0; index < int32_t(map.layers.size()); ++index) {
        if (index < 0) {
            w.out += " <objectgroup id=\"" + std::to_string(layerId++) + "\" name=\"" + kNoLayer + "\">\n";
        } else {
            const Layer& layer = map.layers[size_t(index)];
            w.out += " <objectgroup id=\"" + std::to_string(layerId++) + "\" name=\"" + Orvo::XMLEncodeString(layer.name) + "\"";
            if (layer.parallaxX != 1.0f)
                w.out += " parallaxx=\"" + FloatText(layer.parallaxX) + "\"";
            if (layer.parallaxY != 1.0f)
                w.out += " parallaxy=\"" + FloatText(layer.parallaxY) + "\"";
            w.out += ">\n";
        }
        for (size_t i = 0; i < map.objects.size(); ++i) {
            const Object& object = map.objects[i];
            // Objects are grouped by layer here, but each keeps its number as its id; the reader
            // sorts by id and so restores the sequence across layers.
            if (object.layer != index)
                continue;
            const std::string where = "object " + std::to_string(i + 1);
            if (object.proto >= map.protos.size())
                return fail(where + " names a proto the map lacks");
            const ObjectKind* kind = FindKind(map.protos[object.proto].type);
            w.out += "  <object id=\"" + std::to_string(i + 1) + "\" type=\"" + kind->name + "\"";
            // Each of these is null when the object lacks the record. An absent place is written
            // as 0 and an absent size not at all, and the order line below then tells the reader
            // which records there were.
            const auto* x = Find(object.properties, PROP_X);
            const auto* y = Find(object.properties, PROP_Y);
            const auto* width = Find(object.properties, PROP_WIDTH);
            const auto* height = Find(object.properties, PROP_HEIGHT);
            for (const auto* p : {x, y, width, height})
                if (p != nullptr && p->typeCode != TYPE_FLOAT)
                    return fail(where + " has a place or size that is not a float");
            // The editor's corner of the object: its place moved back by
            // its anchor, written so that the reader's sum gives the place.
            const auto* offsetX = Find(object.properties, PROP_OFFSET_X);
            const auto* offsetY = Find(object.properties, PROP_OFFSET_Y);
            // A missing offset, or one that is not a float, counts as 0, just as the reader takes
            // it.
            auto floatOf = [](const MapWriter::Property* p) {
                return p != nullptr && p->typeCode == TYPE_FLOAT ? double(Little<float>(p->value)) : 0.0;
            };
            double dx = 0, dy = 0;
            AnchorShift(kind->anchor, floatOf(width), floatOf(height), floatOf(offsetX), floatOf(offsetY), &dx, &dy);
            // The offset must be formed as the reader forms it, half map and shift first and the
            // text added last, or rounding could differ. A centred object of 64 x 32 at (100, 50)
            // on a map of 4000 x 2000 is written at 100 + 2000 - 32 = 2068 and 50 + 1000 - 16 =
            // 1034.
            w.out += " x=\"" + OffsetText(x != nullptr ? Little<float>(x->value) : 0.0f, -halfWidth + dx) + "\"";
            w.out += " y=\"" + OffsetText(y != nullptr ? Little<float>(y->value) : 0.0f, -halfHeight + dy) + "\"";
            if (width != nullptr && Little<float>(width->value) != 0.0f)
                w.out += " width=\"" + FloatText(Little<float>(width->value)) + "\"";
            if (height != nullptr && Little<float>(height->value) != 0.0f)
                w.out += " height=\"" + FloatText(Little<float>(height->value)) + "\"";
            w.out += ">\n";
            std::vector<std::array<std::string, 3>> extra = {
                {"proto", "object", std::to_string(objectIds + object.proto + 1)}};
            // Numbers start at 1, so a parent equal to the count of objects is still valid, and 0
            // means no folder.
            if (object.header.parent < 0 || size_t(object.header.parent) > map.objects.size())
                return fail(where + "'s parent " + std::to_string(object.header.parent) + " is none of the map's objects");
            if (object.header.parent != 0)
                // Objects are written with their number as their id, so the
                // folder's number is its id.
                extra.push_back({"parent", "object", std::to_string(object.header.parent)});
            if (object.header.corners != ObjectHeader().corners) {
                std::string colours;
                for (const auto& corner : object.header.corners)
                    colours += Hex(corner.data(), corner.size());
                extra.push_back({"colours", "string", colours});
            }
            // Records the editor's geometry cannot show (an absent place,
            // a zero size) are kept by naming them in the order.
            std::vector<MapWriter::Property> records = object.properties;
            // Usual means that the reader's default gives the same records: a place is there, and
            // a size is either absent or not zero. In other cases the order is forced out, since a
            // zero width and an absent one look alike in the rectangle.
            const bool usual = x != nullptr && y != nullptr && (width == nullptr || Little<float>(width->value) != 0.0f) &&
                               (height == nullptr || Little<float>(height->value) != 0.0f);
            if (!w.Records(*kind, records, true, extra, where, !usual))
                return fail(w.error);
            w.out += "  </object>\n";
        }
        // An empty layer closes its own tag, as the editor writes it.
        if (w.out.compare(w.out.size() - 2, 2, ">\n") == 0 && w.out.rfind("<objectgroup") > w.out.rfind("</object>") &&
            w.out.rfind("<objectgroup") > w.out.rfind("<object ")) {
            // The layer's opening tag is still the last thing written, so its two closing
            // characters give way to the ending of a tag that closes itself.
            w.out.erase(w.out.size() - 2);
            w.out += "/>\n";
        } else {
            w.out += " </objectgroup>\n";
        }
    }

    w.out += " <objectgroup id=\"" + std::to_string(layerId++) + "\" name=\"" + kTerrainLayer + "\">\n";
    for (size_t i = 0; i < map.segments.size(); ++i) {
        const cCollisionSegment& s = map.segments[i];
        w.out += "  <object id=\"" + std::to_string(objectIds + protoIds + i + 1) + "\" type=\"" + kSegmentType +
                 "\" x=\"" + ShiftedText(s.x0, halfWidth) + "\" y=\"" + ShiftedText(s.y0, halfHeight) + "\">\n";
        w.out += "   <properties>\n";
        w.Property("flags", "int", std::to_string(s.flags));
        w.Property("tag", "int", std::to_string(s.tag));
        w.out += "   </properties>\n";
        // The second point relative to the first as the reader adds it.
        const double x0 = -halfWidth + strtod(ShiftedText(s.x0, halfWidth).c_str(), nullptr);
        const double y0 = -halfHeight + strtod(ShiftedText(s.y0, halfHeight).c_str(), nullptr);
        // Terrain has no anchor and no size, so its object stands on the first point and the line
        // starts at 0,0. The second point is measured from the first as it is read back from its
        // text, not from the stored float, so that no rounding is left between them.
        w.out += "   <polyline points=\"0,0 " + OffsetText(s.x1, x0) + "," + OffsetText(s.y1, y0) + "\"/>\n  </object>\n";
    }
    w.out += " </objectgroup>\n</map>\n";
    *text = w.out;
    return true;
}

std::string ArtTileSetXml(const std::vector<ArtImage>& images, const std::string& prefix)
{
    // The set's tile size is that of its largest image on each axis, and at least 1, so that an
    // empty list still gives a valid size.
    int width = 1, height = 1;
    for (const ArtImage& image : images) {
        width = std::max(width, image.width);
        height = std::max(height, image.height);
    }
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<tileset version=\"1.8\" tiledversion=\"1.8.2\" name=\"art\" tilewidth=\"" + std::to_string(width) +
           "\" tileheight=\"" + std::to_string(height) + "\" tilecount=\"" + std::to_string(images.size()) +
           "\" columns=\"0\">\n";
    out += " <grid orientation=\"orthogonal\" width=\"1\" height=\"1\"/>\n";
    // A tile's id is its index in the list, which keeps the ids below the tile count as
    // ReadTileSet demands. Reordering the list changes which image the tiles of existing maps
    // show.
    for (size_t i = 0; i < images.size(); ++i) {
        out += " <tile id=\"" + std::to_string(i) + "\">\n";
        out += "  <image width=\"" + std::to_string(images[i].width) + "\" height=\"" +
               std::to_string(images[i].height) + "\" source=\"" + Orvo::XMLEncodeString(prefix + images[i].path) + "\"/>\n";
        out += " </tile>\n";
    }
    out += "</tileset>\n";
    return out;
}

// Works in passes, since later ones need the earlier results: map properties and tile sets, then
// the groups sorted into protos, objects and segments, then each of those lists in turn. Parents
// are linked after all objects are known. The level is reset once the root has been accepted and
// filled along the way, so it must not be used after a failure. The text names the first thing
// found wrong; the failure pointer may be null.
bool ReadTmx(const std::string& path, TmxLevel* level, std::string* failure)
{
    Reader r;
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    r.mapName = path.substr(path.find_last_of('/') + 1);
    auto done = [&](bool ok) {
        if (!ok && failure != nullptr)
            *failure = r.error;
        return ok;
    };
    Element root;
    std::string parseError;
    if (!ParseDocument(path, &root, &parseError))
        return done(r.Fail("", parseError));
    if (root.name != "map")
        return done(r.Fail("", "not an editor map"));
    if (AttributeOr(root, "orientation") != "orthogonal" || AttributeOr(root, "infinite", "0") != "0")
        return done(r.Fail("", "the map must be orthogonal and finite"));

    *level = TmxLevel{};
    Map& map = level->map;
    const EditorProperties mapProperties = PropertiesOf(root);
    // The property must be present, so an optional one is looked for before this is called. The
    // message is already set when it returns false.
    auto mapInt = [&](const char* name, int64_t low, int64_t high, int64_t* value) {
        auto it = mapProperties.find(name);
        if (it == mapProperties.end())
            return r.Fail("", std::string("the map property '") + name + "' is missing");
        if (!ParseInt(it->second.value, value) || *value < low || *value > high)
            return r.Fail("", std::string("the map property '") + name + "' is out of its range");
        return true;
    };
    int64_t width = 0, height = 0, version = 0, look = 0;
    if (!mapInt("map_width", 1, kLargestMapSide, &width) || !mapInt("map_height", 1, kLargestMapSide, &height) ||
        !mapInt("format_version", 0, 255, &version) || !mapInt("look", kMeadowLook, 64, &look))
        return done(false);
    map.width = int32_t(width);
    map.height = int32_t(height);
    map.version = uint8_t(version);
    level->look = int(look);
    auto settings = mapProperties.find("settings");
    if (settings == mapProperties.end() || !FromHex(settings->second.value, map.settings.data(), map.settings.size()))
        return done(r.Fail("", "the map property 'settings' must be 64 bytes in hex"));
    auto header = mapProperties.find("header");
    // Absent means zeros, which a fresh map already holds; present but malformed is an error.
    if (header != mapProperties.end() && !FromHex(header->second.value, map.rawHeader.data(), map.rawHeader.size()))
        return done(r.Fail("", "the map property 'header' must be 128 bytes in hex"));
    bool cornerPlaces = false;
    if (auto places = mapProperties.find(kPlacesProperty); places != mapProperties.end()) {
        if (places->second.value != kCornerPlaces)
            return done(r.Fail("", std::string("the map property '") + kPlacesProperty + "' must be '" + kCornerPlaces +
                                       "' (objects placed by their top left corner, as the editor shows them)"));
        cornerPlaces = true;
    }
    const double halfWidth = map.width / 2.0;
    // A level with water has its surface at the level's middle. A map may
    // put it elsewhere ("water_line", the surface's y): the level is then
    // centred on that line and made as tall as its farther edge needs, the
    // rest sky above or ground below the editor's map.
    double halfHeight = map.height / 2.0;
    int64_t waterLine = 0;
    const bool hasWaterLine = mapProperties.count("water_line") != 0;
    // The line must lie strictly inside the editor's map, so there is at least one unit above and
    // below it.
    if (hasWaterLine && !mapInt("water_line", 1, height - 1, &waterLine))
        return done(false);
    if (hasWaterLine)
        halfHeight = double(waterLine);
    level->middleY = halfHeight;
    if (auto marks = mapProperties.find("blind_drops"); marks != mapProperties.end())
        level->blindDrops = marks->second.value;
    // On a map 1000 high with the line at 700, the middle is 700 and the level becomes 2 * 700 =
    // 1400 high: the editor's top lands on -700, the line on 0 and the editor's bottom on 300.
    // Map.height keeps the editor's 1000 until the end, as the bounds checks below compare editor
    // places with it.
    const int32_t levelHeight = hasWaterLine ? int32_t(2 * std::max(waterLine, height - waterLine)) : map.height;

    // The tile sets: a tile object names a tile of one of them, whose image
    // an object without a proto of its own shows.
    std::vector<TileSet> tileSets;
    // Tile set files are looked for in the map's own folder, which is the current one when the
    // path has no slash.
    const std::string folder = path.find('/') == std::string::npos ? "." : path.substr(0, path.find_last_of('/'));
    for (const Element& child : root.children) {
        if (child.name != "tileset")
            continue;
        // Only the first set kept in a file is remembered, as WriteTmx can name just one.
        if (level->tileSet.empty() && Attribute(child, "source") != nullptr)
            level->tileSet = AttributeOr(child, "source");
        TileSet set;
        std::string why;
        if (!ReadTileSet(child, folder, &set, &why))
            return done(r.Fail("", why));
        tileSets.push_back(std::move(set));
    }

    struct Found {
        int64_t id;
        // Points into the tree under root, which is not changed after parsing and lives until this
        // function returns.
        const Element* element;
        int32_t layer;
    };
    std::vector<Found> protos, objects, segments;
    // One set for protos, objects and terrain together, because properties refer to an object by
    // its id alone, whatever group it is in. Decorations do not enter it.
    std::set<int64_t> ids;
    for (const Element& group : root.children) {
        // These would otherwise be skipped and their content lost without notice.
        if (group.name == "layer" || group.name == "imagelayer" || group.name == "group")
            return done(r.Fail("", "layer '" + AttributeOr(group, "name") + "': only object layers make a level"));
        if (group.name != "objectgroup")
            continue;
        const std::string name = AttributeOr(group, "name");
        if (name == kDecorLayer) {
            for (const Element& object : group.children) {
                double x = 0, y = 0, w = 0, h = 0;
                // Preset for the number and bounds checks, and handed on to MakeDecoration as the
                // place for its own reason. The conditions stop at the first that fails, so
                // MakeDecoration sees only parsed numbers inside the map.
                std::string why = "a place or size that is not a number, or a place outside the map";
                Decoration piece;
                if (object.name == "object" &&
                    (!ParseDouble(AttributeOr(object, "x", "0"), &x) || !ParseDouble(AttributeOr(object, "y", "0"), &y) ||
                     !ParseDouble(AttributeOr(object, "width", "0"), &w) ||
                     !ParseDouble(AttributeOr(object, "height", "0"), &h) || x < 0 || y < 0 || x > map.width ||
                     y > map.height ||
                     !MakeDecoration(AttributeOr(object, "name"), x, y, w, h, halfWidth, halfHeight, &piece, &why)))
                    return done(r.Fail("decoration " + AttributeOr(object, "id") + " at " + Place(x, y), why));
                if (object.name == "object" && ParseInt(AttributeOr(object, "id"), &piece.id))
                    level->decorations.push_back(piece);
            }
            // Sorted after every such group, so several groups end up as one list by id.
            std::sort(level->decorations.begin(), level->decorations.end(),
                      [](const Decoration& a, const Decoration& b) { return a.id < b.id; });
            continue;
        }
        // Stays -1 for the three reserved groups; of these only the unlayered objects make use of
        // it.
        int32_t layer = -1;
        if (name != kProtoLayer && name != kTerrainLayer && name != kNoLayer) {
            double px = 1, py = 1;
            constexpr double kLargestFloat = std::numeric_limits<float>::max();
            if (!ParseDouble(AttributeOr(group, "parallaxx", "1"), &px) ||
                !ParseDouble(AttributeOr(group, "parallaxy", "1"), &py) || std::fabs(px) > kLargestFloat ||
                std::fabs(py) > kLargestFloat)
                return done(r.Fail("", "layer '" + name + "' has a bad parallax"));
            if (map.layers.size() >= UINT16_MAX)
                return done(r.Fail("", "layer '" + name + "': more layers than a map holds (" +
                                           std::to_string(UINT16_MAX) + ")"));
            // Layers get their indices in the order of the groups, which is the order they were
            // written in.
            layer = AddLayer(map, name, float(px), float(py));
        }
        for (const Element& object : group.children) {
            if (object.name != "object")
                continue;
            int64_t id = 0;
            const std::string idText = AttributeOr(object, "id");
            if (!ParseInt(idText, &id) || id < 1 || id > INT32_MAX)
                return done(r.Fail("layer '" + name + "'", "an object id out of range: '" + idText + "' (1 to " +
                                                               std::to_string(INT32_MAX) + ")"));
            if (!ids.insert(id).second)
                return done(r.Fail("layer '" + name + "'", "an object without a unique id"));
            (name == kProtoLayer ? protos : name == kTerrainLayer ? segments : objects).push_back({id, &object, layer});
        }
    }
    // The editor may list objects in another order than their ids. Sorting by id fixes the numbers
    // in the map file and, for a map made by WriteTmx, gives the original order back.
    auto byId = [](const Found& a, const Found& b) { return a.id < b.id; };
    std::sort(protos.begin(), protos.end(), byId);
    std::sort(objects.begin(), objects.end(), byId);
    std::sort(segments.begin(), segments.end(), byId);

    std::map<int64_t, uint16_t> protoIndex;
    for (const Found& found : protos) {
        const std::string where = "proto " + std::to_string(found.id);
        const ObjectKind* kind = FindKind(AttributeOr(*found.element, "type"));
        if (kind == nullptr)
            return done(r.Fail(where, "unknown object type '" + AttributeOr(*found.element, "type") + "'"));
        Proto proto{kind->type, {}};
        if (!r.Records(*kind, PropertiesOf(*found.element), false, {}, {}, where, &proto.properties))
            return done(false);
        // The count is checked only after the loop. An index that wrapped around in this cast does
        // no harm, as the indices are first used after that check.
        protoIndex[found.id] = uint16_t(map.protos.size());
        map.protos.push_back(std::move(proto));
    }
    if (map.protos.size() > UINT16_MAX)
        return done(r.Fail("", "too many protos"));

    // An object's number in the objects' order (from 1) by its editor id:
    // the map file links a child to its folder by that number.
    std::map<int64_t, size_t> objectNumber;
    // Ids may have gaps while numbers have none: ids 3, 8 and 20 become numbers 1, 2 and 3.
    for (size_t i = 0; i < objects.size(); ++i)
        objectNumber[objects[i].id] = i + 1;
    std::map<std::string, uint16_t> tileProtos;
    std::vector<std::string> objectPlaces;  // each object's "where", in the objects' order
    std::vector<int64_t> parentIds;         // each object's folder by editor id, 0 for none
    for (const Found& found : objects) {
        const Element& element = *found.element;
        double x = 0, y = 0, w = 0, h = 0;
        const bool placed = ParseDouble(AttributeOr(element, "x", "0"), &x) && ParseDouble(AttributeOr(element, "y", "0"), &y);
        std::string where = ObjectName(found.id, element) + (placed ? " at " + Place(x, y) : "");
        if (!placed || !ParseDouble(AttributeOr(element, "width", "0"), &w) ||
            !ParseDouble(AttributeOr(element, "height", "0"), &h))
            return done(r.Fail(where, "a place or size that is not a number"));
        const double placedX = x, placedY = y;  // as the editor gives them
        if (w < 0 || h < 0 || w > kLargestMapSide || h > kLargestMapSide)
            return done(r.Fail(where, "width and height " + Place(w, h) + " out of range (each from 0 to " +
                                          std::to_string(kLargestMapSide) + ")"));
        const std::string* image = nullptr;
        if (const std::string* gid = Attribute(element, "gid")) {
            int64_t tile = 0;
            // The high bits flip the tile; the rest name it.
            const bool parsed = ParseInt(*gid, &tile) && tile >= 0 && tile <= UINT32_MAX;
            // The mask is kLargestTileId: 2147483653, which is 0x80000005, names tile 5. An id
            // that failed to parse is kept out of the search by parsed.
            const int64_t bare = tile & 0x0FFFFFFF;
            for (const TileSet& set : tileSets)
                if (parsed && bare >= set.first && bare < set.first + set.count)
                    image = set.images.count(bare - set.first) != 0 ? &set.images.at(bare - set.first) : &set.image;
            // Still null when no set holds the tile. A set without an image for it gives a pointer
            // to an empty text instead, which counts as no tile further down.
            if (image == nullptr)
                return done(r.Fail(where, "tile " + *gid + " lies outside its tile sets"));
            // A tile object stands on its place: the level's is its top.
            y -= h;
        }
        const EditorProperties properties = PropertiesOf(element);
        auto proto = properties.find("proto");
        Object object;
        if (proto == properties.end()) {
            // Without a proto: one of the object's kind (a plain sprite by
            // default) showing its tile's image, shared by every such
            // object of that kind and image.
            const std::string type = AttributeOr(element, "type", FindKind(kTypePlain)->name);
            const ObjectKind* kind = FindKind(type);
            if (kind == nullptr)
                return done(r.Fail(where, "unknown object type '" + type + "'"));
            // Without a tile: an object of its type alone, standing on the
            // kind's own shared records, of its usual size where the
            // editor gives none.
            const bool tile = image != nullptr && !image->empty();
            if (!tile && !kind->placeable)
                return done(r.Fail(where, "names no proto and shows no tile (a " + type +
                                              " needs a proto: copy one of the map's)"));
            // The same type and image share one proto, so a hundred sprites of one picture add a
            // single entry. An object without a tile uses an empty image part and shares the proto
            // made from its kind's records.
            const std::string key = type + "\n" + (tile ? *image : std::string());
            if (tileProtos.count(key) == 0) {
                tileProtos[key] = uint16_t(map.protos.size());
                map.protos.push_back({kind->type, tile ? std::vector<MapWriter::Property>{String(
                                                             PROP_IMAGE, GameImagePath(*image))}
                                                       : kind->proto});
            }
            object.proto = tileProtos[key];
            // Done before the anchor shift below, which has to work with the size the object will
            // really have. If either side is given, both are taken as they stand.
            if (!tile && w == 0 && h == 0) {
                w = kind->width;
                h = kind->height;
            }
        } else {
            int64_t protoId = 0;
            if (!ParseInt(proto->second.value, &protoId) || protoIndex.count(protoId) == 0)
                return done(r.Fail(where, "names a proto the map lacks: '" + proto->second.value + "'"));
            object.proto = protoIndex[protoId];
        }
        object.layer = found.layer;
        // Each proto in the table was made from a kind that was found, so the lookup is not tested
        // again.
        const ObjectKind& kind = *FindKind(map.protos[object.proto].type);
        const std::string type = AttributeOr(element, "type");
        if (!type.empty() && type != kind.name)
            return done(r.Fail(where, "is a '" + type + "' but its proto makes a " + kind.name));
        // The folder is named by its own object id (the editor's object
        // picker), never by its place in the order: deleting or copying
        // other objects keeps the link.
        int64_t parentId = 0;
        // A plain number is refused even if it matches an id: the property must be of the editor's
        // object type.
        if (auto parent = properties.find("parent"); parent != properties.end()) {
            if (parent->second.type != "object")
                return done(r.Fail(where, "its 'parent' is a " + parent->second.type +
                                              ": a parent is its folder picked as an object (type object)"));
            if (!ParseInt(parent->second.value, &parentId) || parentId < 0)
                return done(r.Fail(where, "a parent that is not an object id: '" + parent->second.value + "'"));
        }
        // One entry for every object, also for those without a folder, so the list runs in step
        // with map.objects. The link waits for a later pass because a folder may have a higher id
        // than its child.
        parentIds.push_back(parentId);
        if (auto colours = properties.find("colours"); colours != properties.end()) {
            uint8_t bytes[28];
            if (!FromHex(colours->second.value, bytes, sizeof bytes))
                return done(r.Fail(where, "'colours' must be 28 bytes in hex"));
            // Seven bytes a corner: byte 9 goes to corner 9 / 7 = 1, component 9 % 7 = 2, the blue
            // of the second corner.
            for (size_t i = 0; i < 28; ++i)
                object.header.corners[i / 7][i % 7] = bytes[i];
        }
        // The place always, a size when it is not zero; with an "order",
        // the place and a zero size only where it names them.
        const bool ordered = properties.count("order") != 0;
        // Commas at both ends make every name match only as a whole, so x is not found inside
        // offset_x.
        const std::string order = "," + (ordered ? properties.at("order").value : std::string()) + ",";
        auto listed = [&](const char* name) { return order.find(std::string(",") + name + ",") != std::string::npos; };
        // A map of corner places gives the rectangle's top left: the
        // game's place is the kind's anchor on it.
        double dx = 0, dy = 0;
        if (cornerPlaces) {
            auto number = [&](const char* name) {
                double value = 0;
                auto it = properties.find(name);
                // An offset that is missing or does not parse counts as 0 for the shift. The value
                // itself is judged later in Records, which reports a bad one.
                return it != properties.end() && ParseDouble(it->second.value, &value) ? value : 0.0;
            };
            AnchorShift(kind.anchor, w, h, number("offset_x"), number("offset_y"), &dx, &dy);
        }
        // The game's place must lie on the map (a coin's rectangle may
        // reach past its edge).
        if (placedX + dx < 0 || placedY + dy < 0 || placedX + dx > map.width || placedY + dy > map.height)
            return done(r.Fail(where, "lies outside the map (" + std::to_string(map.width) + " x " +
                                          std::to_string(map.height) + ")"));
        std::vector<MapWriter::Property> geometry;
        // The sum is grouped as in WriteTmx, half map and shift first, so that its texts give back
        // the same floats.
        if (!ordered || listed("x"))
            geometry.push_back(Float(PROP_X, float((-halfWidth + dx) + x)));
        if (!ordered || listed("y"))
            geometry.push_back(Float(PROP_Y, float((-halfHeight + dy) + y)));
        // A size that is not zero is kept even when an order does not name it; Records then puts
        // it after the named ones. A zero size becomes a record only through the order.
        if (w != 0 || listed("width"))
            geometry.push_back(Float(PROP_WIDTH, float(w)));
        if (h != 0 || listed("height"))
            geometry.push_back(Float(PROP_HEIGHT, float(h)));
        // The three skipped properties have been dealt with above and are no records of the kind;
        // without this they would be refused as unknown.
        if (!r.Records(kind, properties, true, geometry, {"proto", "parent", "colours"}, where, &object.properties))
            return done(false);
        map.objects.push_back(std::move(object));
        objectPlaces.push_back(where);
    }
    // Protos are counted again because objects without one of their own have added more since the
    // first check.
    if (map.objects.size() > UINT16_MAX || map.protos.size() > UINT16_MAX)
        return done(r.Fail("", "too many objects"));
    // A tutorial shows the tip its key names: without one its box is empty.
    for (size_t i = 0; i < map.objects.size(); ++i) {
        const Proto& proto = map.protos[map.objects[i].proto];
        if (proto.type != kTypeTutorial)
            continue;
        // The object's own record wins over its proto's, so an empty key on the object is an error
        // even if the proto has a good one. A value of one byte is the terminator alone.
        const MapWriter::Property* tip = Find(map.objects[i].properties, PROP_TUTORIAL_TIP_KEY);
        if (tip == nullptr)
            tip = Find(proto.properties, PROP_TUTORIAL_TIP_KEY);
        if (tip == nullptr || tip->value.size() <= 1)
            return done(r.Fail(objectPlaces[i], "a tutorial without its 'tip_key' (the tip it shows)"));
    }
    // Each parent must be a folder of the map's objects, and no folder its
    // own ancestor: the game would drop such a link without a word.
    for (size_t i = 0; i < map.objects.size(); ++i) {
        // An id of 0 is the editor's way to say that no object is picked.
        const int64_t parentId = parentIds[i];
        if (parentId == 0)
            continue;
        auto number = objectNumber.find(parentId);
        if (number == objectNumber.end())
            return done(r.Fail(objectPlaces[i], "its parent, object " + std::to_string(parentId) +
                                                    ", is not among the map's objects (deleted?)"));
        // Numbers count from 1 and the vector from 0.
        const size_t at = number->second - 1;
        if (map.protos[map.objects[at].proto].type != kTypeFolder)
            return done(r.Fail(objectPlaces[i], "its parent, " + objectPlaces[at] + ", is no folder"));
        // The header holds the parent as a signed 16-bit number, so a folder must be among the
        // first 32767 objects although the map may hold 65535.
        if (number->second > size_t(INT16_MAX))
            return done(r.Fail(objectPlaces[i], "its parent lies past the " + std::to_string(INT16_MAX) +
                                                    " objects a map file can link to"));
        map.objects[i].header.parent = int16_t(number->second);
    }
    // Every loop of folders holds a folder that is its own ancestor.
    for (size_t i = 0; i < map.objects.size(); ++i) {
        // Climbs from each object towards the top and reports it if it comes back to itself: with
        // object 3 in folder 5 and folder 5 in folder 3, two steps lead from 3 to 3. The step
        // limit ends the climb for an object that hangs below a loop without being part of it; the
        // loop's own members are reported on their turn.
        size_t at = i;
        for (size_t steps = 0; steps < map.objects.size() && map.objects[at].header.parent != 0; ++steps) {
            at = size_t(map.objects[at].header.parent) - 1;
            if (at == i)
                return done(r.Fail(objectPlaces[i], "lies in a loop of folders, each the parent of the next"));
        }
    }

    for (const Found& found : segments) {
        const Element& element = *found.element;
        double x = 0, y = 0;
        const std::string where = "terrain " + std::to_string(found.id);
        if (!ParseDouble(AttributeOr(element, "x", "0"), &x) || !ParseDouble(AttributeOr(element, "y", "0"), &y))
            return done(r.Fail(where, "a place that is not a number"));
        const EditorProperties properties = PropertiesOf(element);
        int64_t tag = 0, flags = 0;
        for (const auto& [key, property] : properties) {
            // Only these two are known; anything else is refused, so a misspelt flags is not taken
            // for a missing one.
            int64_t* target = key == "tag" ? &tag : key == "flags" ? &flags : nullptr;
            if (target == nullptr)
                return done(r.Fail(where + " at " + Place(x, y), "unknown property '" + key + "' of a segment"));
            if (!ParseInt(property.value, target) || (key == "tag" && (tag < INT32_MIN || tag > INT32_MAX)) ||
                (key == "flags" && (flags < 0 || flags > UINT8_MAX)))
                return done(r.Fail(where + " at " + Place(x, y), "property '" + key + "' out of its range"));
        }
        // The flags choose how the ground is drawn (solid ground, a one-way
        // plank, or the edge of an object that draws itself): a piece
        // without them would be drawn as nobody meant, or not at all.
        // A piece of the editor's type "Segment" shows the type's flags, 1,
        // and the editor leaves a value as the type's out of the map.
        const bool typed = AttributeOr(element, "type") == kSegmentType;
        if (properties.count("flags") == 0 && typed)
            flags = SEGMENT_SOLID;
        else if (properties.count("flags") == 0)
            return done(r.Fail(where + " at " + Place(x, y),
                               "a ground piece without its 'flags' (1 solid ground, 0 a one-way plank, "
                               "8 or 9 an object's edge; or give it the type Segment)"));
        // The complement is taken in 64 bits, the width of flags, so every bit outside the three
        // known ones is seen.
        if ((flags & ~int64_t(SEGMENT_SOLID | SEGMENT_SWITCHABLE | SEGMENT_OFF)) != 0)
            return done(r.Fail(where + " at " + Place(x, y), "flags " + std::to_string(flags) +
                                                                 " hold a bit the game does not know"));
        const Element* line = nullptr;
        for (const Element& child : element.children)
            if (child.name == "polyline" || child.name == "polygon")
                line = &child;
        if (line == nullptr)
            return done(r.Fail(where + " at " + Place(x, y), "terrain must be a polyline"));
        std::vector<std::array<double, 2>> points;
        const std::string text = AttributeOr(*line, "points");
        size_t start = 0;
        // Points are separated by one space: 0,0 48,0 48,32 gives three. Two spaces in a row make
        // an empty pair, which has no comma and is refused.
        while (start < text.size()) {
            size_t space = std::min(text.find(' ', start), text.size());
            const std::string pair = text.substr(start, space - start);
            const size_t comma = pair.find(',');
            double px = 0, py = 0;
            if (comma == std::string::npos || !ParseDouble(pair.substr(0, comma), &px) ||
                !ParseDouble(pair.substr(comma + 1), &py))
                return done(r.Fail(where + " at " + Place(x, y), "a point that is not a number: '" + pair + "'"));
            points.push_back({px, py});
            start = space + 1;
        }
        // The editor leaves out a polygon's closing edge, so the first point is repeated at the
        // end.
        if (line->name == "polygon" && !points.empty())
            points.push_back(points.front());
        if (points.size() < 2)
            return done(r.Fail(where + " at " + Place(x, y), "a line needs two points"));
        // A line of n points becomes n - 1 segments, all with the same tag and flags: three points
        // make two.
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            cCollisionSegment s;
            // The half map is taken from the place first and the point added last, the same
            // grouping the writer used to find its texts.
            s.x0 = float((x - halfWidth) + points[i][0]);
            s.y0 = float((y - halfHeight) + points[i][1]);
            s.x1 = float((x - halfWidth) + points[i + 1][0]);
            s.y1 = float((y - halfHeight) + points[i + 1][1]);
            s.tag = int32_t(tag);
            s.flags = uint8_t(flags);
            // A one-way plank is drawn along a floor going right; upright
            // or going left it would stop the hero with no art to show.
            const bool plank = (flags & (SEGMENT_SOLID | SEGMENT_SWITCHABLE | SEGMENT_OFF)) == 0;
            // A slope of exactly 45 degrees still passes; beyond that the height is larger than
            // the width. The test runs for each edge, so a closed polygon with flags 0 is refused:
            // some edge has to lead back to the left or stand upright.
            if (plank && (std::fabs(s.x1 - s.x0) < std::fabs(s.y1 - s.y0) || s.x1 <= s.x0))
                return done(r.Fail(where + " at " + Place(x, y),
                                   "edge " + std::to_string(i + 1) + " is a one-way plank (flags 0) drawn " +
                                       (s.x1 <= s.x0 ? "going left" : "upright") + ": no art shows it"));
            // Tested on the stored floats and not on the parsed doubles, so the limit applies to
            // what the game gets.
            for (float v : {s.x0, s.y0, s.x1, s.y1})
                if (!std::isfinite(v) || std::fabs(v) > kFarthestTerrain)
                    return done(r.Fail(where + " at " + Place(x, y), "a point far outside the map"));
            map.segments.push_back(s);
        }
    }
    // Set last: until here the height was the editor's, against which the places were checked.
    // Without a water line the two are equal.
    map.height = levelHeight;
    return done(true);
}

// ReadTmx accepts a level without a hero or a gate, so a caller that means to play the level asks
// this as well. The error pointer must not be null, unlike the one of ReadTmx.
bool CheckPlayableLevel(const TmxLevel& level, const std::string& path, std::string* error)
{
    int heroes = 0, gates = 0;
    for (const Object& object : level.map.objects) {
        // A proto index outside the table counts as type 0 instead of reading past its end.
        const int16_t type = object.proto < level.map.protos.size() ? level.map.protos[object.proto].type : 0;
        heroes += type == kTypeHero;
        gates += type == kTypeEntrance;
    }
    const std::string name = path.substr(path.find_last_of('/') + 1);
    // Exactly one hero is required, while there may be several gates.
    if (heroes != 1) {
        *error = name + ": " + (heroes == 0 ? "no hero" : std::to_string(heroes) + " heroes") +
                 ": a level starts where its one object of type Hero stands";
        return false;
    }
    if (gates == 0) {
        *error = name + ": no gate: a level is finished at an object of type Entrance";
        return false;
    }
    return true;
}

}  // namespace MapWriter
