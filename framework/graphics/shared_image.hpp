// Images shared by name: the record kept in the image registry's table and
// the reference-counted handle through which callers hold one.
#pragma once

#include <atomic>

namespace Orvo {

class MemoryImage;
class ImageRegistry;

// One shared image. The registry's table owns the record and its image; the
// count is changed by handles on the loading and the main thread.
struct SharedImage {
    MemoryImage* image = nullptr;
    std::atomic<int> refCount{0};
    // The registry whose clean-up pass removes the record once unreferenced.
    ImageRegistry* registry = nullptr;
};

// Refers either to a shared record (counting one reference on it) or to one
// image of its own.
class SharedImageHandle {
public:
    SharedImageHandle() = default;
    // Takes the other's record and unshared image; a copy never owns.
    SharedImageHandle(const SharedImageHandle& other);
    SharedImageHandle& operator=(const SharedImageHandle& other);
    SharedImageHandle& operator=(SharedImage* record);
    // Refers to an image of its own; the ownership flag keeps its value.
    SharedImageHandle& operator=(MemoryImage* image);
    ~SharedImageHandle();

    // Deletes an owned unshared image and drops the reference on the shared
    // record; the last reference marks the registry's shared images for
    // clean-up.
    void Release();

    // Makes the handle delete its unshared image on release.
    void SetOwnsUnshared(bool owns) { ownsUnshared = owns; }

    MemoryImage* Get() const;
    MemoryImage* GetSharedImage() const;
    operator MemoryImage*() const { return Get(); }
    MemoryImage* operator->() const { return Get(); }

    SharedImage* sharedImage = nullptr;
    MemoryImage* unsharedImage = nullptr;
    bool ownsUnshared = false;
};

}  // namespace Orvo
