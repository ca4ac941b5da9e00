// A UI database host for drawing through a display of a test or benchmark:
// the database's images load into that display's image registry.
#pragma once

#include <memory>
#include <string>

#include "framework/graphics/memory_image.hpp"
#include "framework/graphics/shared_image_loader.hpp"
#include "game/ui/dtm_database.hpp"

namespace TestSupport {

// Installed for its lifetime.
class DtmDisplayImages : public DtmHost {
public:
    explicit DtmDisplayImages(Orvo::ImageRegistry* registry) : mRegistry(registry) { SetDtmHost(this); }
    ~DtmDisplayImages() override { SetDtmHost(nullptr); }
    std::unique_ptr<Orvo::Image> LoadImage(const std::string& basePath) override
    {
        return std::unique_ptr<Orvo::Image>(Orvo::SharedImageLoader(mRegistry).LoadImage(basePath, true));
    }

private:
    Orvo::ImageRegistry* mRegistry;
};

}  // namespace TestSupport
