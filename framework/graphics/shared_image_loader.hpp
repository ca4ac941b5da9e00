// Finds or loads the shared images of a registry, the one way every part of
// the framework does it. The record of (name, variant) is found or made and
// a new record's image is made while the display lock is still held, so a
// second caller never sees the record of an image that is still loading. A
// name that starts with "!" stands for an image the program draws itself:
// its record gets an empty image. Any other name is read from its file; a
// file that cannot be read leaves the record without an image. The images
// are software images of the registry; the application makes its display
// images instead.
#pragma once

#include <string>

#include "framework/graphics/shared_image.hpp"

namespace Orvo {

class ImageRegistry;
class MemoryImage;

class SharedImageLoader {
public:
    explicit SharedImageLoader(ImageRegistry* registry) : mRegistry(registry) {}
    virtual ~SharedImageLoader() = default;
    SharedImageLoader(const SharedImageLoader&) = delete;
    SharedImageLoader& operator=(const SharedImageLoader&) = delete;

    // The shared image of (name, variant), referenced by the handle; isNew
    // tells whether this call made the record.
    SharedImageHandle Load(const std::string& name, const std::string& variant, bool* isNew);
    // A new image of the caller's with the file's pixels and its path, or
    // null when the file cannot be read.
    MemoryImage* LoadImage(const std::string& path, bool commitBits);

protected:
    // An empty image of the kind this loader makes.
    virtual MemoryImage* NewImage();
    // The image of a new record named by a file: LoadImage without
    // committing its bits.
    virtual MemoryImage* LoadRecordImage(const std::string& path) { return LoadImage(path, false); }

    ImageRegistry* mRegistry;
};

}  // namespace Orvo
