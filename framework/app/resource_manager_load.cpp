// The loading side of the resource manager: groups loaded at once or entry
// by entry, images with their alpha files and grids, sounds, fonts, the
// lookups by id and freeing groups again.
#include <cstring>

#include "framework/app/resource_manager.hpp"
#include "framework/base/common.hpp"
#include "framework/fonts/font_data.hpp"
#include "framework/fonts/image_font.hpp"
#include "framework/fonts/sys_font.hpp"
#include "framework/graphics/image_registry.hpp"
#include "framework/graphics/shared_image_loader.hpp"
#include "framework/resources/image_lib.hpp"
#include "framework/sound/sound_manager.hpp"
#include "platform/system/threads.hpp"

namespace Orvo {

namespace {

// Restores the image library's alpha colour when a load ends.
class AlphaColorScope {
public:
    // Takes effect at once and lasts as long as the object lives, so the scope has to be opened
    // before the image file is read.
    explicit AlphaColorScope(uint32_t rgb) { ImageLib::SetAlphaColor(rgb); }
    // The colour goes back to plain white, the default of ImageRes::alphaColor, not to whatever
    // was set before, so scopes must not be nested.
    ~AlphaColorScope() { ImageLib::SetAlphaColor(0xFFFFFF); }
    AlphaColorScope(const AlphaColorScope&) = delete;
    AlphaColorScope& operator=(const AlphaColorScope&) = delete;
};

}  // namespace

// The registry is looked up on each call, so the image lands in whichever registry is current at
// that moment.
SharedImageHandle ResourceLoadHost::GetSharedImage(const std::string& path, const std::string& variant,
                                                   bool* isNew)
{
    return SharedImageLoader(ImageRegistry::Current()).Load(path, variant, isNew);
}

MemoryImage* ResourceLoadHost::GetImage(const std::string& path, bool commitBits)
{
    return SharedImageLoader(ImageRegistry::Current()).LoadImage(path, commitBits);
}

// Adjacent separators yield empty pieces, which the end > start test drops. For "a, b" the cuts
// fall at 1 and 2: "a" is kept, the piece between comma and blank is empty, and "b" runs to the
// end of the string.
std::vector<std::string> SplitFontTags(const std::string& tags)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < tags.size()) {
        size_t end = tags.find_first_of(", \r\n\t", start);
        if (end == std::string::npos)
            end = tags.size();
        if (end > start)
            out.push_back(tags.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Gives the sound back to the manager that loaded it, which need not be the one the host returns
// now. Resetting both fields makes a second call do nothing and lets the entry be loaded again.
void ResourceManager::SoundRes::FreeResource()
{
    if (soundId >= 0 && soundManager != nullptr)
        soundManager->ReleaseSound(soundId);
    soundId = -1;
    soundManager = nullptr;
}

void ResourceManager::BeginGroupLoad(const std::string& group)
{
    mErrorText.clear();
    mHadError = false;
    mCurrentGroup = group;
    // A name without a list gets an empty one here, so it loads nothing and reports no error. The
    // pointer stays valid while other groups are added, since std::map does not move its values.
    mCurrentList = &mGroupLists[group];
    mLoadPosition = 0;
}

// Answers false both at the end of the group and after a failure; HasFailed tells the two apart.
// Once an error is recorded, nothing more loads until BeginGroupLoad clears it.
bool ResourceManager::LoadNextEntry()
{
    if (mHadError || mCurrentList == nullptr)
        return false;
    while (mLoadPosition < mCurrentList->size()) {
        // The position moves on before the load, so skipped and failed entries are both passed
        // over by the next call.
        BaseRes* entry = (*mCurrentList)[mLoadPosition++];
        // Skipping loaded entries lets a group be loaded again after a partial failure without
        // loading its finished entries twice.
        if (entry->fromProgram || entry->IsLoaded())
            continue;
        switch (entry->type) {
        case kImage:
            return LoadImageEntry(static_cast<ImageRes*>(entry));
        case kSound:
            return LoadSoundEntry(static_cast<SoundRes*>(entry));
        default:
            return LoadFontEntry(static_cast<FontRes*>(entry));
        }
    }
    return false;
}

// On failure the entries loaded so far stay loaded, but the group is not entered in mLoadedGroups.
// Stepping through LoadNextEntry alone does not enter it either.
bool ResourceManager::LoadGroup(const std::string& group)
{
    mErrorText.clear();
    mHadError = false;
    BeginGroupLoad(group);
    while (LoadNextEntry()) {
    }
    if (mHadError)
        return false;
    mLoadedGroups.insert(group);
    return true;
}

int ResourceManager::CountGroupEntries(const std::string& group, const ResMap& map) const
{
    if (group.empty())
        return int(map.size());
    int count = 0;
    for (const auto& [id, entry] : map) {
        if (entry->group == group && !entry->fromProgram)
            ++count;
    }
    return count;
}

// Gets the shared image, merges the separate alpha into it if it is new, then applies the entry's
// flags, animation and cel layout. The entry counts as loaded only once its handle is set, so a
// failure before that leaves it unloaded and drops the local reference.
bool ResourceManager::LoadImageEntry(ImageRes* entry)
{
    bool isNew = false;
    SharedImageHandle handle;
    {
        // The inner block ends the scope right after the read, so the entry's colour does not
        // reach the mask files loaded further down.
        AlphaColorScope alphaColor(entry->alphaColor);
        handle = mHost->GetSharedImage(entry->path, entry->variant, &isNew);
    }
    MemoryImage* image = handle.Get();
    if (image == nullptr)
        return RecordFailure(StrFormat("Failed to load image: %s", entry->path.c_str()));

    // An image that was already in the cache is taken with the alpha it has; the mask files are
    // read only by the load that created it.
    if (isNew) {
        if (!entry->alphaImagePath.empty() && !MergeAlphaFile(image, entry))
            return false;
        if (!entry->alphaGridPath.empty() && !MergeAlphaGrid(entry, image))
            return false;
    }
    image->CommitBits();
    entry->image = handle;

    // This assigns rather than adds: a shared image takes the purge setting of the entry loaded
    // last, and the surface case below may still raise it.
    image->purgeRequested = entry->purgeBits;
    if (entry->ddSurface) {
        image->CommitBits();
        // An opaque image may live on the display surface alone: its pixels
        // are then dropped.
        if (!image->hasAlpha)
            image->purgeRequested = true;
    }
    // With texture data present the conversion is only requested; otherwise the pixels are
    // converted here and now.
    if (entry->palettize) {
        if (image->textureData != nullptr)
            image->paletteRequested = true;
        else
            image->Palettize();
    }
    if (entry->a4r4g4b4)
        image->textureFlags |= kTextureA4R4G4B4;
    if (entry->a8r8g8b8)
        image->textureFlags |= kTextureA8R8G8B8;
    if (entry->minSubdivide)
        image->textureFlags |= kTextureMinSubdivide;

    // Kind 0 leaves the image's animation untouched. Otherwise the delays and frame map have to be
    // filled in before Compute, which settles the animation from them.
    const AnimationDecl& decl = entry->animation;
    if (decl.kind != 0) {
        auto animation = std::make_unique<ImageAnimation>();
        animation->kind = decl.kind;
        animation->frameDelay = decl.frameDelay;
        animation->perFrameDelays = decl.perFrameDelays;
        animation->frameMap = decl.frameMap;
        animation->Compute(decl.celCount, decl.beginDelay, decl.endDelay);
        image->animation = std::move(animation);
    }
    image->celRows = entry->rows;
    image->celColumns = entry->cols;
    // Dropping the pixels comes last, after the alpha merges, the commit and the palette step.
    if (image->purgeRequested)
        image->PurgeBits();

    OnResourceLoaded(entry);
    return true;
}

// Uses the lowest byte of each mask pixel as the alpha and keeps the image's colour. A pixel
// 0xFF102030 under a mask pixel 0xFF808080 becomes 0x80102030.
bool ResourceManager::MergeAlphaFile(MemoryImage* image, ImageRes* entry)
{
    std::unique_ptr<ImageLib::Image> alpha(ImageLib::LoadImageFile(entry->alphaImagePath, true));
    if (!alpha)
        return RecordFailure(StrFormat("Failed to load image: %s", entry->alphaImagePath.c_str()));
    // One index walks both pixel arrays below, so the sizes have to agree exactly.
    if (alpha->mWidth != image->width || alpha->mHeight != image->height)
        return RecordFailure(StrFormat("AlphaImage size mismatch between %s and %s", entry->path.c_str(),
                                       entry->alphaImagePath.c_str()));
    uint32_t* bits = image->GetBits();
    const uint32_t* mask = alpha->GetBits();
    size_t count = size_t(image->width) * size_t(image->height);
    for (size_t i = 0; i < count; ++i)
        bits[i] = (bits[i] & 0x00FFFFFF) | ((mask[i] & 0xFF) << 24);
    // The pixels were written straight through the pointer, so the image has to be told that they
    // changed.
    image->BitsChanged();
    return true;
}

bool ResourceManager::MergeAlphaGrid(ImageRes* entry, MemoryImage* image)
{
    std::unique_ptr<ImageLib::Image> alpha(ImageLib::LoadImageFile(entry->alphaGridPath, true));
    if (!alpha)
        return RecordFailure(StrFormat("Failed to load image: %s", entry->alphaGridPath.c_str()));
    // Rows and columns must be at least 1, as both divide here. The division rounds down: 100
    // pixels in 3 columns give cels of 33, and the last pixel column keeps its own alpha.
    int celWidth = image->width / entry->cols;
    int celHeight = image->height / entry->rows;
    if (alpha->mWidth != celWidth || alpha->mHeight != celHeight)
        return RecordFailure(StrFormat("GridAlphaImage size mismatch between %s and %s", entry->path.c_str(),
                                       entry->alphaGridPath.c_str()));
    uint32_t* bits = image->GetBits();
    const uint32_t* mask = alpha->GetBits();
    for (int row = 0; row < entry->rows; ++row) {
        for (int col = 0; col < entry->cols; ++col) {
            for (int y = 0; y < celHeight; ++y) {
                // Start of line y of this cel within the whole image. With a width of 64 and cels
                // of 16 by 16, row 1, column 2, y 3 gives (16 + 3) * 64 + 32 = 1248, while the
                // mask line starts at 3 * 16 = 48 for each cel.
                uint32_t* line = bits + size_t(row * celHeight + y) * size_t(image->width) + size_t(col * celWidth);
                const uint32_t* maskLine = mask + size_t(y) * size_t(celWidth);
                for (int x = 0; x < celWidth; ++x)
                    line[x] = (line[x] & 0x00FFFFFF) | ((maskLine[x] & 0xFF) << 24);
            }
        }
    }
    image->BitsChanged();
    return true;
}

bool ResourceManager::LoadSoundEntry(SoundRes* entry)
{
    SoundManager* sounds = mHost->GetSoundManager();
    if (sounds == nullptr)
        return RecordFailure(StrFormat("Failed to load sound: %s", entry->path.c_str()));
    int id = sounds->FindFreeSoundId();
    if (id < 0)
        return RecordFailure("Out of free sound ids");
    if (!sounds->LoadSound(id, entry->path))
        return RecordFailure(StrFormat("Failed to load sound: %s", entry->path.c_str()));
    // A negative volume means that the manifest gave none; 0 is a real setting and is applied.
    if (entry->volume >= 0)
        sounds->SetBaseVolume(id, entry->volume);
    if (entry->pan != 0)
        sounds->SetBasePan(id, entry->pan);
    // The id and its manager are stored only after the load succeeded, and together, because
    // FreeResource needs both.
    entry->soundId = id;
    entry->soundManager = sounds;
    OnResourceLoaded(entry);
    return true;
}

// Builds the font from one of four sources, tried in this order: a system font, an image with a
// widths file, a copy of another font entry, or a font file read by ImageFont. Everything stays in
// locals until the checks have passed, so a failed load leaves the entry empty.
bool ResourceManager::LoadFontEntry(FontRes* entry)
{
    std::unique_ptr<Font> font;
    std::unique_ptr<MemoryImage> fontImage;
    // The face name is the path after its first five characters. A shorter path would make substr
    // throw.
    if (entry->sysFont) {
        // Bold is rendered by the face itself; the simulated-bold flag is only
        // for systems whose fonts cannot be made bold.
        auto sysFont = std::make_unique<SysFont>(entry->path.substr(5), entry->size, entry->bold, entry->italic,
                                                 entry->underline);
        sysFont->drawShadow = entry->shadow;
        font = std::move(sysFont);
    } else if (!entry->imagePath.empty()) {
        fontImage.reset(mHost->GetImage(entry->imagePath, true));
        if (!fontImage)
            return RecordFailure(StrFormat("Failed to load image: %s", entry->imagePath.c_str()));
        // The font is built on a plain pointer to the image, so the entry keeps the image beside
        // the font, and FreeResource drops the font first.
        font = std::make_unique<ImageFont>(fontImage.get(), entry->path);
    } else if (entry->path.compare(0, 5, "!ref:") == 0) {
        // The name follows the five characters of "!ref:", so "!ref:Big" looks up "Big". That font
        // must already be loaded, which within one group means it is declared earlier.
        std::string refId = entry->path.substr(5);
        Font* source = FindFont(refId);
        if (source == nullptr)
            return RecordFailure("Ref font not found: " + refId);
        font.reset(source->Clone());
        if (font == nullptr)
            return RecordFailure(StrFormat("Failed to load font: %s", entry->path.c_str()));
    } else {
        font = std::make_unique<ImageFont>(mApp, entry->path);
    }
    // The ImageFont constructor returns no result, so a failed read shows only in its font data.
    if (auto* imageFont = dynamic_cast<ImageFont*>(font.get())) {
        if (imageFont->mFontData == nullptr || !imageFont->mFontData->mInitialized)
            return RecordFailure(StrFormat("Failed to load font: %s", entry->path.c_str()));
        if (!entry->tags.empty()) {
            for (const std::string& tag : SplitFontTags(entry->tags))
                imageFont->AddTag(tag);
            // Called once, after the whole list of tags has been added.
            imageFont->EnsureActiveLayers();
        }
    }

    entry->font = std::move(font);
    entry->fontImage = std::move(fontImage);
    OnResourceLoaded(entry);
    return true;
}

void ResourceManager::OnResourceLoaded(BaseRes*) {}

// Returns a handle of the caller's own. A miss is recorded as a failure as well as thrown, so
// GetFailureText can name it afterwards.
SharedImageHandle ResourceManager::RequireImage(const std::string& id)
{
    auto it = mImageMap.find(id);
    if (it != mImageMap.end() && it->second->IsLoaded())
        return static_cast<ImageRes*>(it->second)->image;
    std::string text = StrFormat("Image resource not found: %s", id.c_str());
    RecordFailure(text);
    throw ResourceManagerException(text);
}

int ResourceManager::RequireSound(const std::string& id)
{
    auto it = mSoundMap.find(id);
    if (it != mSoundMap.end() && it->second->IsLoaded())
        return static_cast<SoundRes*>(it->second)->soundId;
    std::string text = StrFormat("Sound resource not found: %s", id.c_str());
    RecordFailure(text);
    throw ResourceManagerException(text);
}

// The pointer is good until the entry is freed, for instance by DeleteGroupEntries, so callers
// should not keep it beyond that.
Font* ResourceManager::RequireFont(const std::string& id)
{
    if (Font* font = FindFont(id))
        return font;
    std::string text = StrFormat("Font resource not found: %s", id.c_str());
    RecordFailure(text);
    throw ResourceManagerException(text);
}

// Null stands for an unknown id as well as for an entry that is not loaded.
Font* ResourceManager::FindFont(const std::string& id) const
{
    auto it = mFontMap.find(id);
    return it == mFontMap.end() ? nullptr : static_cast<FontRes*>(it->second)->font.get();
}

// The entries themselves stay in the map, so the plain pointers in mGroupLists remain valid.
void ResourceManager::ClearEntryMap(ResMap& map, const std::string& group)
{
    for (auto& [id, entry] : map) {
        if (group.empty() || entry->group == group)
            entry->FreeResource();
    }
}

void ResourceManager::DeleteGroupEntries(const std::string& group)
{
    ClearEntryMap(mImageMap, group);
    ClearEntryMap(mSoundMap, group);
    ClearEntryMap(mFontMap, group);
    // Freeing every group leaves none loaded.
    if (group.empty())
        mLoadedGroups.clear();
    else
        mLoadedGroups.erase(group);
}

}  // namespace Orvo
