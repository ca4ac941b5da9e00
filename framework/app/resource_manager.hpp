// The resource manager: every image, sound and font loaded by name is
// declared in an XML resource manifest; the manager reads it into entries
// keyed by id, each belonging to a named group, loads groups at once or one
// entry at a time, and hands the loaded resources out by id.
#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/graphics/font.hpp"
#include "framework/graphics/memory_image.hpp"
#include "framework/graphics/shared_image.hpp"
#include "framework/resources/xml_parser.hpp"

namespace Orvo {

class OrvoAppBase;
class SoundManager;

// Thrown by the Require* lookups; carries the text naming the resource that
// was asked for.
class ResourceManagerException : public std::exception {
public:
    explicit ResourceManagerException(std::string text) : mText(std::move(text)) {}
    const char* what() const noexcept override { return mText.c_str(); }
    const std::string& GetText() const { return mText; }

private:
    std::string mText;
};

// What loading needs from the application: its shared-image cache, plain
// images and its sound manager. The defaults load images through the image
// file library into the current image registry and have no sound manager;
// the application supplies its own.
class ResourceLoadHost {
public:
    virtual ~ResourceLoadHost() = default;

    // The shared image of (path, variant), referenced by the handle; isNew
    // tells whether it was loaded by this call. An image that cannot be read
    // leaves the handle without an image.
    virtual SharedImageHandle GetSharedImage(const std::string& path, const std::string& variant, bool* isNew);
    // A new image of the caller's, or null when the file cannot be read.
    virtual MemoryImage* GetImage(const std::string& path, bool commitBits);
    virtual SoundManager* GetSoundManager() { return soundManager; }

    SoundManager* soundManager = nullptr;  // not owned
};

// The tags of a font entry: the pieces between commas, blanks, tabs,
// carriage returns and line feeds (empty pieces dropped).
std::vector<std::string> SplitFontTags(const std::string& tags);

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

        // Frees what was loaded for the entry; it can be loaded again.
        virtual void FreeResource() {}
        virtual bool IsLoaded() const { return false; }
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

        SharedImageHandle image;  // empty until loaded

        void FreeResource() override { image.Release(); }
        bool IsLoaded() const override { return image.Get() != nullptr; }
    };

    struct SoundRes : BaseRes {
        int soundId = -1;      // until loaded
        double volume = -1.0;  // not given
        int pan = 0;
        SoundManager* soundManager = nullptr;  // the manager holding soundId

        void FreeResource() override;
        bool IsLoaded() const override { return soundId != -1; }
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

        std::unique_ptr<Font> font;             // null until loaded
        std::unique_ptr<MemoryImage> fontImage;  // of an image-and-widths font

        void FreeResource() override
        {
            font.reset();
            fontImage.reset();
        }
        bool IsLoaded() const override { return font != nullptr; }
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

    // The application services loading uses; null restores the defaults.
    // The host is not owned.
    void SetLoadHost(ResourceLoadHost* host) { mHost = host != nullptr ? host : &mDefaultHost; }
    ResourceLoadHost* GetLoadHost() const { return mHost; }

    // Loading: a whole group, or entry by entry after BeginGroupLoad (each
    // LoadNextEntry that answers true has loaded exactly one entry).
    virtual void BeginGroupLoad(const std::string& group);
    virtual bool LoadNextEntry();
    virtual bool LoadGroup(const std::string& group);
    bool IsGroupLoaded(const std::string& group) const { return mLoadedGroups.count(group) != 0; }
    // Entries of a group in one map (not counting "!program" entries); an
    // empty group name counts the whole map.
    int CountGroupEntries(const std::string& group, const ResMap& map) const;
    int CountGroupSounds(const std::string& group) const { return CountGroupEntries(group, mSoundMap); }

    // Lookups of loaded resources; throw ResourceManagerException naming
    // the id when it is unknown or not loaded.
    virtual SharedImageHandle RequireImage(const std::string& id);
    virtual int RequireSound(const std::string& id);
    virtual Font* RequireFont(const std::string& id);  // still owned here
    // The loaded font of an id or null; records nothing.
    Font* FindFont(const std::string& id) const;

    // Frees what was loaded for a group's entries (every group for an empty
    // name); the entries stay registered and can be loaded again.
    virtual void DeleteGroupEntries(const std::string& group);

protected:
    virtual bool ParseEntryCommon(XMLNode* element, BaseRes* entry, ResMap& map);
    virtual bool ParseSoundEntry(XMLNode* element);
    virtual bool ParseImageEntry(XMLNode* element);
    virtual bool ParseFontEntry(XMLNode* element);
    virtual bool ParseDefaultsTag(XMLNode* element);
    virtual bool ParseGroup();
    // Frees and deletes every entry of a map and empties it.
    virtual void ClearEntryMap(ResMap& map);
    // Frees what was loaded for the map's entries of a group (all for an
    // empty name), in id order.
    virtual void ClearEntryMap(ResMap& map, const std::string& group);
    bool ParseAllGroups();

    virtual bool LoadImageEntry(ImageRes* entry);
    virtual bool LoadFontEntry(FontRes* entry);
    virtual bool LoadSoundEntry(SoundRes* entry);
    // Called after each successful load.
    virtual void OnResourceLoaded(BaseRes* entry);
    // The alpha channel from a separate file of the image's size, or one
    // cel-sized mask for every cel.
    bool MergeAlphaFile(MemoryImage* image, ImageRes* entry);
    bool MergeAlphaGrid(ImageRes* entry, MemoryImage* image);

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
    ResourceLoadHost mDefaultHost;
    ResourceLoadHost* mHost = &mDefaultHost;
};

}  // namespace Orvo
