// What the game's lower layers need of the application: its image loader,
// the display new images are made on, the screen width, the sound manager,
// the cursor and message boxes. The game application fills it at start-up
// and publishes it while it lives; without one the layers below the screens
// work as without an application (no images loaded, no sound, no cursor).
#pragma once

#include <memory>
#include <string>

namespace Orvo {
class DDImage;
class DDInterface;
class SoundManager;
}

class GameServices {
public:
    GameServices() = default;
    virtual ~GameServices() = default;
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;

    // The file as a new image on the display, its bits committed; null when
    // it cannot be read.
    virtual std::unique_ptr<Orvo::DDImage> LoadImage(const std::string& path) = 0;
    // The display the application draws on; null before it exists.
    virtual Orvo::DDInterface* Display() = 0;
    // The width of the application's screen in pixels.
    virtual int ScreenWidth() const = 0;
    // The sound manager; null while sound is off.
    virtual Orvo::SoundManager* Sounds() = 0;
    // Shows the pointer cursor of the kind (Orvo::CursorKind).
    virtual void SetCursor(int kind) = 0;
    // A message box on the main thread.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
};

// The services of the living game application; null without one.
extern GameServices* gGameServices;
