#include "framework/graphics/image_registry.hpp"

#include <vector>

#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/memory_image.hpp"

namespace Orvo {

namespace {

std::atomic<ImageRegistry*> gCurrentRegistry{nullptr};

ImageRegistry& DefaultRegistry() {
    // Never destroyed: images with static storage may outlive any ordering
    // of static destructors.
    static ImageRegistry* registry = new ImageRegistry();
    return *registry;
}

// Shared-image keys compare upper-cased; only ASCII letters change, as the
// names are 8-bit text and nothing depends on the process locale.
std::string UpperKey(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return out;
}

}  // namespace

ImageRegistry::ImageRegistry() {
    for (int i = 0; i < 512; ++i)
        additiveSaturation[i] = uint8_t(i < 255 ? i : 255);
}

ImageRegistry::~ImageRegistry() {
    std::vector<MemoryImage*> remaining;
    {
        Platform::AutoLock lock(displayLock);
        for (auto& entry : sharedImages) {
            if (entry.second.image)
                remaining.push_back(entry.second.image);
            entry.second.image = nullptr;
        }
        sharedImages.clear();
    }
    for (MemoryImage* image : remaining)
        delete image;
    if (gCurrentRegistry.load() == this)
        gCurrentRegistry.store(nullptr);
}

void ImageRegistry::DeleteSharedImageImages() {
    std::vector<MemoryImage*> doomed;
    Platform::AutoLock lock(displayLock);
    for (auto& entry : sharedImages) {
        if (entry.second.image)
            doomed.push_back(entry.second.image);
        entry.second.image = nullptr;
    }
    for (MemoryImage* image : doomed)
        delete image;
}

ImageRegistry* ImageRegistry::Current() {
    ImageRegistry* r = gCurrentRegistry.load();
    return r ? r : &DefaultRegistry();
}

void ImageRegistry::SetCurrent(ImageRegistry* registry) {
    gCurrentRegistry.store(registry);
}

void ImageRegistry::AddMemoryImage(MemoryImage* image) {
    Platform::AutoLock lock(displayLock);
    images.insert(image);
}

void ImageRegistry::RemoveMemoryImage(MemoryImage* image) {
    Platform::AutoLock lock(displayLock);
    images.erase(image);
    Remove3DData(image);
}

void ImageRegistry::Remove3DData(MemoryImage* image) {
    if (removeTextureHook)
        removeTextureHook(image);
    // A texture made by a renderer that is not this registry's (or after its
    // hook went) is dropped at that renderer all the same.
    ReleaseImageTexture(image);
}

bool ImageRegistry::HasMemoryImage(MemoryImage* image) {
    Platform::AutoLock lock(displayLock);
    return images.count(image) != 0;
}

size_t ImageRegistry::GetImageCount() {
    Platform::AutoLock lock(displayLock);
    return images.size();
}

void ImageRegistry::ForEachImage(const std::function<void(MemoryImage*)>& fn) {
    Platform::AutoLock lock(displayLock);
    // A copy, so that fn may make or delete images.
    std::vector<MemoryImage*> list(images.begin(), images.end());
    for (MemoryImage* image : list) {
        if (images.count(image))
            fn(image);
    }
}

SharedImageHandle ImageRegistry::FindOrAddSharedImage(const std::string& name, const std::string& variant,
                                                      bool* isNew) {
    SharedImageHandle handle;
    bool inserted = false;
    {
        Platform::AutoLock lock(displayLock);
        auto result = sharedImages.try_emplace(std::make_pair(UpperKey(name), UpperKey(variant)));
        inserted = result.second;
        SharedImage& record = result.first->second;
        record.registry = this;
        handle = &record;
    }
    if (isNew)
        *isNew = inserted;
    return handle;
}

void ImageRegistry::CleanSharedImages() {
    std::vector<MemoryImage*> doomed;
    {
        Platform::AutoLock lock(displayLock);
        if (!sharedImagesDirty.load())
            return;
        for (auto it = sharedImages.begin(); it != sharedImages.end();) {
            if (it->second.refCount.load() == 0) {
                if (it->second.image)
                    doomed.push_back(it->second.image);
                it = sharedImages.erase(it);
            } else {
                ++it;
            }
        }
        sharedImagesDirty.store(false);
        // Images leave the set under the same lock they take themselves
        // (recursive), so deleting here is safe.
        for (MemoryImage* image : doomed)
            delete image;
    }
}

size_t ImageRegistry::GetSharedImageCount() {
    Platform::AutoLock lock(displayLock);
    return sharedImages.size();
}

}  // namespace Orvo
