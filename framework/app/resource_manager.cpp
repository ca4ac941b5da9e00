// The manifest side of the resource manager: groups, defaults and entries.
#include "framework/app/resource_manager.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "framework/base/common.hpp"

namespace Orvo {

namespace {

bool Has(const XMLNode* element, const char* name) { return element->attributes.count(name) != 0; }

// Returns nullptr for an absent attribute, which callers tell apart from an empty value. The
// pointer reaches into the element's own map, so it must not be kept after the element changes.
const std::string* Find(const XMLNode* element, const char* name)
{
    auto it = element->attributes.find(name);
    return it == element->attributes.end() ? nullptr : &it->second;
}

// A decimal integer as atoi reads it (leading blanks, sign, digits, anything
// after ignored; no digits give 0), clamped to the int range.
int ReadDecimal(const std::string& text)
{
    long value = strtol(text.c_str(), nullptr, 10);
    // strtol saturates at the limits of long, which can be wider than int, so the range is checked
    // again here: "3000000000" gives 2147483647.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

// From the start and after every comma one integer: "1,2,3" gives 1, 2, 3;
// "" gives 0; "4,,5" gives 4, 0, 5.
void ReadIntList(const std::string& text, std::vector<int>& out)
{
    out.clear();
    size_t start = 0;
    for (;;) {
        // The whole rest of the text is passed on, since reading stops at the comma. A trailing
        // comma adds a final 0: "1," gives 1, 0.
        out.push_back(ReadDecimal(text.substr(start)));
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
}

}  // namespace

ResourceManager::ResourceManager(OrvoAppBase* app) : mApp(app) {}

// The three maps own the entries. The group lists refer to the same objects and free nothing.
ResourceManager::~ResourceManager()
{
    ClearEntryMap(mImageMap);
    ClearEntryMap(mSoundMap);
    ClearEntryMap(mFontMap);
}

void ResourceManager::ClearEntryMap(ResMap& map)
{
    for (auto& [id, entry] : map) {
        entry->FreeResource();
        delete entry;
    }
    map.clear();
}

bool ResourceManager::RecordFailure(const std::string& text)
{
    if (mHadError)
        return false;
    mHadError = true;
    mErrorText = text;
    if (mParser != nullptr) {
        if (mParser->LineNumber() > 0)
            mErrorText += StrFormat(" on Line %d", mParser->LineNumber());
        if (!mParser->FilePath().empty())
            mErrorText += " in File '" + mParser->FilePath() + "'";
    }
    return false;
}

bool ResourceManager::LoadManifest(const std::string& path)
{
    mParser = std::make_unique<XMLParser>();
    if (!mParser->OpenDocument(path))
        RecordFailure("Resource file not found: " + path);

    XMLNode node;
    if (!mParser->Failed()) {
        for (;;) {
            if (!mParser->ReadNode(&node)) {
                RecordFailure(mParser->ErrorText());
                break;
            }
            // Whatever precedes the first start tag is skipped, text included.
            if (node.type != XMLNode::kStart)
                continue;
            if (node.value == "ResourceManifest")
                return ParseAllGroups();
            break;
        }
    }
    // Has no effect if opening or reading already recorded an error, because the first text is
    // kept.
    RecordFailure("Expecting ResourceManifest tag");
    // The recorded error makes this return false whatever is parsed. Going through it also
    // releases the parser.
    return ParseAllGroups();
}

// Reads the Resources sections one after another until the parser gives no more nodes. ParseGroup
// consumes the end tag of its section, so end tags met here belong to the enclosing element and
// are passed over. Defaults set in one group stay in force for the next.
bool ResourceManager::ParseAllGroups()
{
    XMLNode node;
    if (!mParser->Failed()) {
        while (mParser->ReadNode(&node)) {
            if (node.type == XMLNode::kStart) {
                if (node.value != "Resources") {
                    RecordFailure("Invalid Section '" + node.value + "'");
                    break;
                }
                const std::string* id = Find(&node, "id");
                if (id == nullptr || id->empty()) {
                    RecordFailure("No id specified.");
                    break;
                }
                mCurrentGroup = *id;
                // Creates the list on first use. A second section with the same id appends to the
                // existing list.
                mCurrentList = &mGroupLists[*id];
                if (!ParseGroup())
                    break;
            } else if (node.type == XMLNode::kText) {
                RecordFailure("Element Not Expected '" + node.value + "'");
                break;
            }
        }
    }
    // ReadNode returns false both at the end of the document and on an error, and only Failed
    // tells them apart. The error must be recorded before the parser is released, because its line
    // and file go into the text.
    if (mParser->Failed())
        RecordFailure(mParser->ErrorText());
    mParser.reset();
    return !mHadError;
}

// Handles the children of one Resources section and returns true only at its end tag. When
// ReadNode fails it returns false without recording anything, which leaves the parser's error to
// ParseAllGroups.
bool ResourceManager::ParseGroup()
{
    XMLNode node;
    for (;;) {
        if (!mParser->ReadNode(&node))
            return false;
        if (node.type == XMLNode::kStart) {
            bool ok;
            if (node.value == "Image")
                ok = ParseImageEntry(&node);
            else if (node.value == "Sound")
                ok = ParseSoundEntry(&node);
            else if (node.value == "Font")
                ok = ParseFontEntry(&node);
            else if (node.value == "SetDefaults")
                ok = ParseDefaultsTag(&node);
            else
                return RecordFailure("Invalid Section '" + node.value + "'");
            if (!ok)
                return false;
            // Entries are empty elements: their end tag must follow.
            if (!mParser->ReadNode(&node))
                return false;
            if (node.type != XMLNode::kEnd)
                return RecordFailure("Unexpected element found.");
        } else if (node.type == XMLNode::kText) {
            return RecordFailure("Element Not Expected '" + node.value + "'");
        } else if (node.type == XMLNode::kEnd) {
            // The end tags of entries were consumed above, so this one closes the section.
            return true;
        }
    }
}

// An attribute that is absent leaves the earlier default in place. The path gets exactly one
// separator added after its trailing slash is removed, while the id prefix is joined to ids with
// none: "IMG_" and "LOGO" give "IMG_LOGO".
bool ResourceManager::ParseDefaultsTag(XMLNode* element)
{
    if (const std::string* path = Find(element, "path"))
        mDefaultPath = RemoveTrailingSlash(*path) + "/";
    if (const std::string* prefix = Find(element, "idprefix"))
        mDefaultIdPrefix = RemoveTrailingSlash(*prefix);
    return true;
}

// Fills in what all entry types share and registers the entry. Ownership turns on the result: on
// false the entry is in no map and the caller must delete it, on true the map owns it and the
// caller must not, even if a later attribute fails.
bool ResourceManager::ParseEntryCommon(XMLNode* element, BaseRes* entry, ResMap& map)
{
    const std::string* path = Find(element, "path");
    if (path == nullptr || path->empty())
        return RecordFailure("No path specified.");
    entry->attributes = element->attributes;
    // A path beginning with '!' is taken literally. Others get the default in front: "logo" under
    // "images/" becomes "images/logo".
    entry->path = (*path)[0] == '!' ? *path : mDefaultPath + *path;
    entry->fromProgram = *path == "!program";

    const std::string* id = Find(element, "id");
    // Only an absent id falls back to the file name. An empty one gives the bare prefix.
    std::string fullId = mDefaultIdPrefix + (id != nullptr ? *id : GetFileBaseName(entry->path));
    entry->group = mCurrentGroup;
    entry->id = fullId;
    // emplace leaves an existing entry untouched, so the first definition stays. Each type has its
    // own map, so an image and a sound may share an id.
    if (!map.emplace(fullId, entry).second)
        return RecordFailure("Resource already defined.");
    if (mCurrentList != nullptr)
        mCurrentList->push_back(entry);
    return true;
}

bool ResourceManager::ParseSoundEntry(XMLNode* element)
{
    auto* entry = new SoundRes;
    entry->type = kSound;
    if (!ParseEntryCommon(element, entry, mSoundMap)) {
        delete entry;
        return false;
    }
    if (const std::string* volume = Find(element, "volume")) {
        const char* text = volume->c_str();
        char* end = nullptr;
        double value = strtod(text, &end);
        // Text that does not start with a number keeps the preset volume, whereas a pan without
        // digits becomes 0.
        if (end != text)
            entry->volume = value;
    }
    if (const std::string* pan = Find(element, "pan"))
        entry->pan = ReadDecimal(*pan);
    return true;
}

// Once ParseEntryCommon has succeeded, the error returns below must not delete the entry, because
// the map and the group list already hold it.
bool ResourceManager::ParseImageEntry(XMLNode* element)
{
    auto* entry = new ImageRes;
    entry->type = kImage;
    if (!ParseEntryCommon(element, entry, mImageMap)) {
        delete entry;
        return false;
    }
    // Flags count by presence; their values are ignored.
    if (Has(element, "nopal"))
        entry->palettize = false;
    entry->a4r4g4b4 = Has(element, "a4r4g4b4");
    entry->a8r8g8b8 = Has(element, "a8r8g8b8");
    entry->ddSurface = Has(element, "ddsurface");
    // Decided from the display mode at parse time, so mDisplayIs3D has to be set before the
    // manifest is loaded.
    entry->purgeBits = Has(element, "nobits") || (Has(element, "nobits3d") && mDisplayIs3D) ||
                       (Has(element, "nobits2d") && !mDisplayIs3D);
    entry->minSubdivide = Has(element, "minsubdivide");
    // Uses the default in force at this tag. A later SetDefaults does not change entries already
    // parsed.
    if (const std::string* value = Find(element, "alphaimage"))
        entry->alphaImagePath = mDefaultPath + *value;
    if (const std::string* value = Find(element, "alphagrid"))
        entry->alphaGridPath = mDefaultPath + *value;
    if (const std::string* value = Find(element, "alphacolor")) {
        const char* text = value->c_str();
        char* end = nullptr;
        // Read as hexadecimal with or without 0x, so "FF8000" gives 0xFF8000. Text without hex
        // digits keeps the preset color.
        unsigned long color = strtoul(text, &end, 16);
        if (end != text)
            entry->alphaColor = uint32_t(color);
    }
    if (const std::string* value = Find(element, "variant"))
        entry->variant = *value;
    if (const std::string* value = Find(element, "rows"))
        entry->rows = ReadDecimal(*value);
    if (const std::string* value = Find(element, "cols"))
        entry->cols = ReadDecimal(*value);
    // Rows and columns divide the image later: below 1 is an error.
    if (entry->rows < 1 || entry->cols < 1)
        return RecordFailure("Invalid rows or cols.");

    AnimationDecl& anim = entry->animation;
    if (const std::string* value = Find(element, "anim")) {
        std::string kind = StringToLower(*value);
        if (kind == "none")
            anim.kind = 0;
        else if (kind == "once")
            anim.kind = 1;
        else if (kind == "pingpong")
            anim.kind = 2;
        else if (kind == "loop")
            anim.kind = 3;
        else
            return RecordFailure("Invalid animation type.");
    }
    // Without an animation the timing attributes are not interpreted, though they remain in the
    // entry's attribute copy.
    if (anim.kind != 0) {
        // The longer side counts, so a strip of 1 row and 8 columns has 8 cels. Rows and columns
        // must already be read and checked.
        anim.celCount = std::max(entry->rows, entry->cols);
        if (const std::string* value = Find(element, "framedelay"))
            anim.frameDelay = ReadDecimal(*value);
        if (const std::string* value = Find(element, "begindelay"))
            anim.beginDelay = ReadDecimal(*value);
        if (const std::string* value = Find(element, "enddelay"))
            anim.endDelay = ReadDecimal(*value);
        // Each list gets one more element than its text has commas, whatever celCount is.
        if (const std::string* value = Find(element, "perframedelay"))
            ReadIntList(*value, anim.perFrameDelays);
        if (const std::string* value = Find(element, "framemap"))
            ReadIntList(*value, anim.frameMap);
    }
    return true;
}

bool ResourceManager::ParseFontEntry(XMLNode* element)
{
    auto* entry = new FontRes;
    entry->type = kFont;
    if (!ParseEntryCommon(element, entry, mFontMap)) {
        delete entry;
        return false;
    }
    // Taken as written, without the default path.
    if (const std::string* value = Find(element, "image"))
        entry->imagePath = *value;
    if (const std::string* value = Find(element, "tags"))
        entry->tags = *value;
    // The test works because ParseEntryCommon puts no default path before a leading '!'. Size and
    // style flags are read only for these fonts.
    if (entry->path.compare(0, 5, "!sys:") == 0) {
        entry->sysFont = true;
        const std::string* size = Find(element, "size");
        // A missing size becomes 0 and so fails the same check as a bad one.
        entry->size = size != nullptr ? ReadDecimal(*size) : 0;
        if (entry->size < 1)
            return RecordFailure("SysFont needs point size");
        entry->bold = Has(element, "bold");
        entry->italic = Has(element, "italic");
        entry->shadow = Has(element, "shadow");
        entry->underline = Has(element, "underline");
    }
    return true;
}

// Returns nullptr for an unknown id. The downcast holds because ParseImageEntry puts only ImageRes
// objects into this map, and the manager keeps ownership of the result.
const ResourceManager::ImageRes* ResourceManager::FindImageEntry(const std::string& id) const
{
    auto it = mImageMap.find(id);
    return it == mImageMap.end() ? nullptr : static_cast<const ImageRes*>(it->second);
}

// The cast relies on mSoundMap being filled by ParseSoundEntry alone.
const ResourceManager::SoundRes* ResourceManager::FindSoundEntry(const std::string& id) const
{
    auto it = mSoundMap.find(id);
    return it == mSoundMap.end() ? nullptr : static_cast<const SoundRes*>(it->second);
}

// The cast relies on mFontMap being filled by ParseFontEntry alone.
const ResourceManager::FontRes* ResourceManager::FindFontEntry(const std::string& id) const
{
    auto it = mFontMap.find(id);
    return it == mFontMap.end() ? nullptr : static_cast<const FontRes*>(it->second);
}

// A nullptr means the group was never opened. A section without entries still has a list, which is
// empty.
const ResourceManager::ResList* ResourceManager::GetGroupList(const std::string& group) const
{
    auto it = mGroupLists.find(group);
    return it == mGroupLists.end() ? nullptr : &it->second;
}

}  // namespace Orvo
