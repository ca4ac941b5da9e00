// The intro splash Orvo::cIntroSplash (screen 1): a series of full-screen
// pictures from "DATA\SPLASH\", each fading in from and out to a background
// colour, then the change to the loading screen.
#pragma once

#include <memory>
#include <string>

#include "framework/base/color.hpp"
#include "game/screens/base_menu.hpp"

namespace Orvo {

class Image;

enum SplashPhase : int {
    SPLASH_FADE_IN = 0,
    SPLASH_SHOW = 1,
    SPLASH_FADE_OUT = 2,
};

class cIntroSplash : public CBaseMenu {
public:
    // Reads "DATA\SPLASH\param.ini" and loads the first picture.
    explicit cIntroSplash(const std::string& uiName);
    ~cIntroSplash() override;
    cIntroSplash(const cIntroSplash&) = delete;
    cIntroSplash& operator=(const cIntroSplash&) = delete;

    void Update() override;
    void Draw(Graphics* g) override;

    // The next picture of the series as a new image, or null when the
    // series is over: "distr", "pub" and "dev" (each skipped when missing),
    // then "splash00", "splash01", ... up to the first missing one.
    std::unique_ptr<Image> NextSplashImage();
    // The alpha the current picture is drawn with.
    int PictureAlpha() const;
    // The alpha of a picture in a phase, timer ms into it, with fades of
    // fadeTime ms.
    static int FadeAlpha(int phase, int timer, int fadeTime);

    // The settings and the picture shown, for those who look.
    int FadeTime() const { return fadeTime; }
    int ShowTime() const { return showTime; }
    Color BackColor() const { return backColor; }
    const Image* CurrentImage() const { return currentImage.get(); }
    int Phase() const { return phase; }

private:
    std::unique_ptr<Image> currentImage;
    std::unique_ptr<Image> nextImage;
    int pictureCounter = 0;
    int showTime = 0;  // ms
    int fadeTime = 0;  // ms
    int timer = 0;     // ms in the current phase
    int done = 0;
    Color backColor;
    int phase = SPLASH_FADE_IN;
};

}  // namespace Orvo
