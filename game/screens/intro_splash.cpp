/*
 * Shows a series of splash pictures one after another, then asks for the loading screen. Update
 * drives each picture through fade-in, show and fade-out with one timer, and Draw paints it over
 * the back colour with the alpha for that phase. NextSplashImage supplies the pictures in order,
 * and a null result ends the series.
 */
#include "game/screens/intro_splash.hpp"

#include <cstdint>
#include <cstdio>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"
#include "game/screens/fade.hpp"
#include "game/screens/game_app.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/ini_reader.hpp"
#include "platform/files/files.hpp"

namespace Orvo {

namespace {

constexpr const char* kSplashIni = "DATA\\SPLASH\\param.ini";
constexpr const char* kNamedPictures[] = {"distr", "pub", "dev"};

// A missing key reads as 0.
int SplashSetting(const char* section, const char* key) { return IniGetInt(kSplashIni, section, key) ? gIniInt : 0; }

}  // namespace

cIntroSplash::cIntroSplash(const std::string& uiName) : CBaseMenu(uiName)
{
    showTime = SplashSetting("main", "show_time");
    fadeTime = SplashSetting("main", "fade_time");
    backColor = Color(SplashSetting("back_color", "red"), SplashSetting("back_color", "green"),
                      SplashSetting("back_color", "blue"), 255);
    currentImage = NextSplashImage();
}

cIntroSplash::~cIntroSplash() = default;

std::unique_ptr<Image> cIntroSplash::NextSplashImage()
{
    char path[64];
    // The counter moves on even when a file is absent, so a missing named picture is skipped and
    // not tried again.
    while (pictureCounter < 3) {
        std::snprintf(path, sizeof path, "DATA\\SPLASH\\%s.jpg", kNamedPictures[pictureCounter++]);
        if (Platform::FileExists(path))
            return std::unique_ptr<Image>(LoadImageByName(path));
    }
    // The counter is 3 after the named pictures, so numbering starts at "splash00.jpg". The first
    // gap in the numbers ends the series.
    std::snprintf(path, sizeof path, "DATA\\SPLASH\\%s%02d.jpg", "splash", pictureCounter++ - 3);
    // A picture that exists but does not load ends the series too.
    return std::unique_ptr<Image>(Platform::FileExists(path) ? LoadImageByName(path) : nullptr);
}

void cIntroSplash::Update()
{
    CBaseMenu::Update();
    if (currentImage == nullptr) {
        // Update may run again before the screen changes; the flag keeps the request to one.
        if (!done) {
            done = 1;
            RequestScreenChange(SCREEN_SPLASH, SCREEN_LOADING);
        }
        return;
    }
    if (phase == SPLASH_FADE_IN && timer > fadeTime) {
        phase = SPLASH_SHOW;
        timer = 0;
        // The next picture is loaded as this one begins to show, so the swap after the fade-out
        // only moves a pointer.
        nextImage = NextSplashImage();
    } else if (phase == SPLASH_SHOW && timer > showTime) {
        phase = SPLASH_FADE_OUT;
        timer = 0;
    } else if (phase == SPLASH_FADE_OUT && timer > fadeTime) {
        phase = SPLASH_FADE_IN;
        timer = 0;
        // If there was no next picture this becomes null, and the following Update ends the
        // splash.
        currentImage = std::move(nextImage);
    }
    // The step is added after a phase change too. With a fade time of 500 the next change comes 51
    // updates later, when the timer reads 510.
    timer += 10;
    MarkDirty();
}

int cIntroSplash::PictureAlpha() const { return FadeAlpha(phase, timer, fadeTime); }

int cIntroSplash::FadeAlpha(int phase, int timer, int fadeTime)
{
    // A timer of 250 in a fade of 1000 gives 63. With a fade time of 0 the comparison fails before
    // the division. The 64-bit product cannot overflow.
    if (phase == SPLASH_FADE_IN)
        return timer < fadeTime ? int(int64_t(timer) * 255 / fadeTime) : 255;
    if (phase == SPLASH_FADE_OUT)
        return timer < fadeTime ? int(int64_t(fadeTime - timer) * 255 / fadeTime) : 0;
    return 255;
}

void cIntroSplash::Draw(Graphics* g)
{
    CBaseMenu::Draw(g);
    g->SetDrawMode(0);
    g->SetTintImages(true);
    g->SetColor(backColor);
    g->FillRect(0, 0, 800, 600);
    // Without a picture the back colour alone stays until the screen changes.
    if (currentImage != nullptr) {
        g->SetColor(Color(255, 255, 255, PictureAlpha()));
        // Centred on 800 by 600: a picture 640 wide starts at x = 80, and one wider than 800 is
        // cut equally on both sides.
        g->DrawImage(currentImage.get(), (800 - currentImage->width) / 2, (600 - currentImage->height) / 2);
    }
    g->SetTintImages(false);
}

}  // namespace Orvo
