// The resource manager: every image, sound and font loaded by name is
// declared in an XML resource manifest; the manager reads it into entries
// keyed by id, each belonging to a named group.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/resources/xml_parser.hpp"

namespace Orvo {

class OrvoAppBase;

class ResourceManager {
public:
    enum ResType { kImage = 0, kSound = 1, kFont = 2 };

    struct BaseRes {
        virtual ~BaseRes() = default;

        int type = kImage;
        std::string id;
        std::string group;  // the group it was declared in
        std::string path;   // resolved
        std::map<std::string, std::string> attributes;  // of the manifest element
        bool fromProgram = false;  // path "!program": supplied by the program
    };

    // The animation an image entry declares. The loader turns it into the
    // image's animation and settles it for celCount cels with the begin and
    // end delays.
    struct AnimationDecl {
        int kind = 0;  // 0 none, 1 once, 2 ping-pong, 3 loop
        int frameDelay = 1;
        int beginDelay = 0;
        int endDelay = 0;
        int celCount = 1;
        std::vector<int> perFrameDelays;
        std::vector<int> frameMap;
    };

    struct ImageRes : BaseRes {
        std::string alphaImagePath;
        std::string alphaGridPath;
        std::string variant;
        bool palettize = true;
        bool a4r4g4b4 = false;
        bool a8r8g8b8 = false;
        bool ddSurface = false;
        bool purgeBits = false;
        bool minSubdivide = false;
        int rows = 1;
        int cols = 1;
        uint32_t alphaColor = 0xFFFFFF;
        AnimationDecl animation;
    };

    struct SoundRes : BaseRes {
        int soundId = -1;      // until loaded
        double volume = -1.0;  // not given
        int pan = 0;
    };

    struct FontRes : BaseRes {
        std::string imagePath;
        std::string tags;  // tag names separated by commas or white space
        bool sysFont = false;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool shadow = false;
        int size = 0;
    };

    using ResMap = std::map<std::string, BaseRes*>;  // owns its entries
    using ResList = std::vector<BaseRes*>;          // manifest order, not owning

    explicit ResourceManager(OrvoAppBase* app);
    virtual ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Parses a whole manifest; false when an error was recorded.
    bool LoadManifest(const std::string& path);
    std::string GetFailureText() const { return mErrorText; }
    bool HasFailed() const { return mHadError; }
    // Records the first error since the last clear, with the parser's line
    // and file while a manifest is being parsed. Always false.
    bool RecordFailure(const std::string& text);

    // Whether images marked "nobits3d" or "nobits2d" drop their pixels: the
    // shell passes the display's 3D answer before reading the manifest.
    void SetDisplayIs3D(bool is3D) { mDisplayIs3D = is3D; }

    // Entries by id (null when absent) and the groups in manifest order.
    const ImageRes* FindImageEntry(const std::string& id) const;
    const SoundRes* FindSoundEntry(const std::string& id) const;
    const FontRes* FindFontEntry(const std::string& id) const;
    const ResList* GetGroupList(const std::string& group) const;
    const std::map<std::string, ResList>& GetGroupLists() const { return mGroupLists; }

protected:
    virtual bool ParseEntryCommon(XMLNode* element, BaseRes* entry, ResMap& map);
    virtual bool ParseSoundEntry(XMLNode* element);
    virtual bool ParseImageEntry(XMLNode* element);
    virtual bool ParseFontEntry(XMLNode* element);
    virtual bool ParseDefaultsTag(XMLNode* element);
    virtual bool ParseGroup();
    // Deletes every entry of a map and empties it.
    virtual void ClearEntryMap(ResMap& map);
    bool ParseAllGroups();

    std::set<std::string> mLoadedGroups;
    ResMap mImageMap;
    ResMap mSoundMap;
    ResMap mFontMap;
    std::unique_ptr<XMLParser> mParser;  // while a manifest is parsed
    std::string mErrorText;
    bool mHadError = false;
    OrvoAppBase* mApp = nullptr;
    std::string mCurrentGroup;
    std::string mDefaultPath;
    std::string mDefaultIdPrefix;
    std::map<std::string, ResList> mGroupLists;
    ResList* mCurrentList = nullptr;
    size_t mLoadPosition = 0;
    bool mDisplayIs3D = false;
};

}  // namespace Orvo
