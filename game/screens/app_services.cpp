// The game services of an application object.
#include "game/screens/app_services.hpp"

#include "framework/app/orvo_app_base.hpp"
#include "framework/graphics/dd_image.hpp"

namespace Orvo {

// The initialiser list reads gGameServices before the body overwrites it, so mPrevious holds the
// services that were published until now.
AppGameServices::AppGameServices(OrvoAppBase& app) : mApp(app), mPrevious(gGameServices)
{
    gGameServices = this;
}

AppGameServices::~AppGameServices()
{
    // When a later object has published itself since, its services stay in place.
    if (gGameServices == this)
        gGameServices = mPrevious;
}

std::unique_ptr<DDImage> AppGameServices::LoadImage(const std::string& path)
{
    // The caller owns the image from here on; a null from GetImage becomes an empty pointer.
    return std::unique_ptr<DDImage>(mApp.GetImage(path, true));
}

DDInterface* AppGameServices::Display() { return mApp.ddInterface; }

int AppGameServices::ScreenWidth() const { return mApp.width; }

SoundManager* AppGameServices::Sounds() { return mApp.soundManager; }

void AppGameServices::SetCursor(int kind) { mApp.SetCursor(kind); }

void AppGameServices::ShowMessage(const std::string& text, const std::string& caption)
{
    mApp.MsgBox(text, caption, 0);
}

}  // namespace Orvo
