#include "framework/graphics/shared_image.hpp"

#include "framework/graphics/image_registry.hpp"
#include "framework/graphics/memory_image.hpp"

namespace Orvo {

SharedImageHandle::SharedImageHandle(const SharedImageHandle& other)
    : sharedImage(other.sharedImage), unsharedImage(other.unsharedImage), ownsUnshared(false) {
    if (sharedImage)
        sharedImage->refCount.fetch_add(1);
}

SharedImageHandle& SharedImageHandle::operator=(const SharedImageHandle& other) {
    if (this == &other)
        return *this;
    // Take the new reference first so that a handle assigned from a copy of
    // itself never drops the record to zero in between.
    SharedImage* record = other.sharedImage;
    MemoryImage* image = other.unsharedImage;
    if (record)
        record->refCount.fetch_add(1);
    Release();
    sharedImage = record;
    unsharedImage = image;
    ownsUnshared = false;
    return *this;
}

SharedImageHandle& SharedImageHandle::operator=(SharedImage* record) {
    if (record)
        record->refCount.fetch_add(1);
    Release();
    sharedImage = record;
    return *this;
}

SharedImageHandle& SharedImageHandle::operator=(MemoryImage* image) {
    Release();
    unsharedImage = image;
    return *this;
}

SharedImageHandle::~SharedImageHandle() {
    Release();
}

void SharedImageHandle::Release() {
    if (ownsUnshared && unsharedImage)
        delete unsharedImage;
    unsharedImage = nullptr;

    if (sharedImage) {
        // fetch_sub returns the count before the decrement: exactly one
        // handle sees 1 and raises the clean-up flag.
        if (sharedImage->refCount.fetch_sub(1) == 1 && sharedImage->registry)
            sharedImage->registry->MarkSharedImagesDirty();
        sharedImage = nullptr;
    }
}

MemoryImage* SharedImageHandle::Get() const {
    if (unsharedImage)
        return unsharedImage;
    return GetSharedImage();
}

MemoryImage* SharedImageHandle::GetSharedImage() const {
    return sharedImage ? sharedImage->image : nullptr;
}

}  // namespace Orvo
