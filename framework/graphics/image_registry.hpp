// The set of live software images, the shared-image table and the display
// lock that guards them. The application owns one and installs it as the
// current registry; images made without an explicit registry (tests, tools)
// use the process-wide default one, so no window is needed to make images.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "framework/graphics/shared_image.hpp"
#include "platform/system/threads.hpp"

namespace Orvo {

class MemoryImage;
class NativeDisplay;

class ImageRegistry {
public:
    ImageRegistry();
    // Deletes the images of the remaining shared records.
    ~ImageRegistry();
    ImageRegistry(const ImageRegistry&) = delete;
    ImageRegistry& operator=(const ImageRegistry&) = delete;

    // The registry images register with when constructed without one: the
    // installed one, else the process-wide default.
    static ImageRegistry* Current();
    // Installs a registry as current (null goes back to the default).
    static void SetCurrent(ImageRegistry* registry);

    // The display device's critical section: guards the image set and the
    // shared-image table.
    Platform::RecursiveLock& GetDisplayLock() { return displayLock; }

    void AddMemoryImage(MemoryImage* image);
    // Leaves the set (when present) and drops the image's Direct3D data.
    void RemoveMemoryImage(MemoryImage* image);
    void Remove3DData(MemoryImage* image);
    bool HasMemoryImage(MemoryImage* image);
    size_t GetImageCount();
    // Calls fn for every live image under the display lock.
    void ForEachImage(const std::function<void(MemoryImage*)>& fn);

    // The pixel format of the display, or null while there is none.
    const NativeDisplay* GetDisplay() const { return display.load(); }
    void SetDisplay(const NativeDisplay* d) { display.store(d); }
    bool Is3DAccelerated() const { return is3D.load(); }
    void Set3DAccelerated(bool on) { is3D.store(on); }

    // Hooks the Direct3D renderer fills in: drop an image's texture, read an
    // image's texture back into 32-bit pixels (true when it did), and tell
    // whether that read-back gives the pixels back exactly.
    std::function<void(MemoryImage*)> removeTextureHook;
    std::function<bool(MemoryImage*, uint32_t*)> readTextureHook;
    std::function<bool(MemoryImage*)> textureIsExactHook;

    // Finds or inserts the record of (name, variant), compared upper-cased,
    // and returns it referenced once by the handle. isNew tells whether the
    // record was made now; its image is then the caller's to fill.
    SharedImageHandle FindOrAddSharedImage(const std::string& name, const std::string& variant,
                                           bool* isNew);
    // Deletes the images of unreferenced records and erases the records,
    // when a handle has dropped a last reference since the last pass.
    void CleanSharedImages();
    // Deletes the image of every shared record; the records stay (handles
    // still held then see no image). Used before the display goes away.
    void DeleteSharedImageImages();
    void MarkSharedImagesDirty() { sharedImagesDirty.store(true); }
    bool AreSharedImagesDirty() const { return sharedImagesDirty.load(); }
    size_t GetSharedImageCount();

    // Saturation table of the additive drawing: entry i = min(i, 255).
    uint8_t additiveSaturation[512];

private:
    Platform::RecursiveLock displayLock;
    std::set<MemoryImage*> images;
    std::map<std::pair<std::string, std::string>, SharedImage> sharedImages;
    std::atomic<bool> sharedImagesDirty{false};
    std::atomic<const NativeDisplay*> display{nullptr};
    std::atomic<bool> is3D{false};
};

}  // namespace Orvo
