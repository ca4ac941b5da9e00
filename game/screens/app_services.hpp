// The game services of an application object: the layers below the screens
// reach the application's images, display, sound and message boxes through
// it. Published while it lives; the game application holds one, and test
// harnesses hold one for their own application.
#pragma once

#include "game/world/game_services.hpp"

namespace Orvo {

class OrvoAppBase;

class AppGameServices : public GameServices {
public:
    // Publishes itself as gGameServices until it is destroyed.
    explicit AppGameServices(OrvoAppBase& app);
    // Publishes the services it replaced again.
    ~AppGameServices() override;

    std::unique_ptr<DDImage> LoadImage(const std::string& path) override;
    DDInterface* Display() override;
    int ScreenWidth() const override;
    SoundManager* Sounds() override;
    void SetCursor(int kind) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;

private:
    OrvoAppBase& mApp;
    GameServices* mPrevious;
};

}  // namespace Orvo
