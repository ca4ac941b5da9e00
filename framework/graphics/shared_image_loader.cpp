/*
 * Load resolves the record under the registry's display lock and fills in only a new one, through
 * the virtual NewImage or LoadRecordImage; the latter by default ends in LoadImage, which takes no
 * lock itself.
 */
#include "framework/graphics/shared_image_loader.hpp"

#include <memory>

#include "framework/graphics/image_registry.hpp"
#include "framework/graphics/memory_image.hpp"
#include "framework/resources/image_lib.hpp"
#include "platform/system/threads.hpp"

namespace Orvo {

SharedImageHandle SharedImageLoader::Load(const std::string& name, const std::string& variant, bool* isNew)
{
    Platform::AutoLock lock(mRegistry->GetDisplayLock());
    bool made = false;
    SharedImageHandle handle = mRegistry->FindOrAddSharedImage(name, variant, &made);
    if (isNew != nullptr)
        *isNew = made;
    // A failed read is not retried while its record exists: later calls get made == false and a
    // handle whose image is still null.
    if (made)
        handle.sharedImage->image = !name.empty() && name[0] == '!' ? NewImage() : LoadRecordImage(name);
    return handle;
}

MemoryImage* SharedImageLoader::LoadImage(const std::string& path, bool commitBits)
{
    // Decoding comes before NewImage, so a failed read has no image to free.
    std::unique_ptr<ImageLib::Image> decoded(ImageLib::LoadImageFile(path, true));
    if (!decoded)
        return nullptr;
    MemoryImage* image = NewImage();
    image->filePath = path;
    image->SetBits(decoded->GetBits(), decoded->mWidth, decoded->mHeight, commitBits);
    return image;
}

MemoryImage* SharedImageLoader::NewImage() { return new MemoryImage(mRegistry); }

}  // namespace Orvo
