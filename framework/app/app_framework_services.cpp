// What the application lends the rest of the framework: the font services
// (error popups, shared images, image copies), the resource manager's load
// host (shared images, images, the sound manager) and the music interface
// on the application's audio device.
#include <memory>

#include "framework/app/orvo_app_base.hpp"
#include "framework/app/resource_manager.hpp"
#include "framework/fonts/font_data.hpp"
#include "framework/graphics/dd_image.hpp"
#include "framework/sound/bass_music_interface.hpp"
#include "framework/sound/fmod_music_interface.hpp"
#include "framework/sound/music_interface.hpp"
#include "platform/sound/audio.hpp"

namespace Orvo {

namespace {

// Resources load through the application's shared-image cache and images,
// and their sounds go to its sound manager.
class AppResourceLoadHost : public ResourceLoadHost {
public:
    explicit AppResourceLoadHost(OrvoAppBase* app) : mApp(app) {}

    SharedImageHandle GetSharedImage(const std::string& path, const std::string& variant, bool* isNew) override
    {
        return mApp->GetSharedImage(path, variant, isNew);
    }
    MemoryImage* GetImage(const std::string& path, bool commitBits) override
    {
        return mApp->GetImage(path, commitBits);
    }
    SoundManager* GetSoundManager() override { return mApp->soundManager; }

private:
    OrvoAppBase* mApp;
};

// The font services in force before the first living application
// installed its own; they serve a font that belongs to no application. The
// services pass the application along, so applications that live at the
// same time share one installation.
FontAppServices& PreviousFontServices()
{
    static FontAppServices previous;
    return previous;
}
int gFontServiceUsers = 0;  // main thread only

}  // namespace

void OrvoAppBase::InstallFrameworkServices()
{
    resourceLoadHost = std::make_unique<AppResourceLoadHost>(this);
    resourceManager->SetLoadHost(resourceLoadHost.get());

    if (gFontServiceUsers++ > 0)
        return;
    FontAppServices& services = GetFontAppServices();
    PreviousFontServices() = services;
    FontAppServices own;
    own.popup = [](OrvoAppBase* app, const std::string& text) {
        if (app != nullptr)
            app->Popup(text);
        else if (PreviousFontServices().popup)
            PreviousFontServices().popup(app, text);
    };
    own.getSharedImage = [](OrvoAppBase* app, const std::string& path, const std::string& variant, bool* created) {
        if (app != nullptr)
            return app->GetSharedImage(path, variant, created);
        if (PreviousFontServices().getSharedImage)
            return PreviousFontServices().getSharedImage(app, path, variant, created);
        if (created != nullptr)
            *created = false;
        return SharedImageHandle();
    };
    own.copyImage = [](OrvoAppBase* app, MemoryImage* image) -> MemoryImage* {
        if (image == nullptr)
            return nullptr;
        if (app != nullptr)
            return app->CopyImage(image);
        return PreviousFontServices().copyImage ? PreviousFontServices().copyImage(app, image) : nullptr;
    };
    services = std::move(own);
}

void OrvoAppBase::RemoveFrameworkServices()
{
    if (resourceManager != nullptr)
        resourceManager->SetLoadHost(nullptr);
    if (gFontServiceUsers > 0 && --gFontServiceUsers == 0)
        GetFontAppServices() = PreviousFontServices();
}

MusicInterface* OrvoAppBase::CreateMusicInterface(std::shared_ptr<Platform::AudioDevice> device)
{
    if (soundDisabled)
        return new MusicInterface();
    if (useFModMusic)
        return new FModMusicInterface(std::move(device));
    return new BassMusicInterface(std::move(device));
}

}  // namespace Orvo
