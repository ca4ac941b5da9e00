// The tutorial plate: a fixed panel with a hint's picture and its text. The
// play screen's plate fades in while a tutorial guide asks for its tip and
// out once the requests stop; the level loading screen shows the pending
// level's tip on a second plate at full opacity.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvo {
class Font;
class Graphics;
class Image;
}  // namespace Orvo

struct cImageCacheEntry;

constexpr const char* kTutorialFile = "DATA\\TUTORIAL\\tutorial.ini";
constexpr int kTutorialFadeSteps = 30;

struct TutorialTip {
    std::string key;   // also its key in the UI text table
    std::string text;
    Orvo::Image* image = nullptr;  // "DATA\TUTORIAL\<key>.jpg"; none for an empty text
    // The cache entry the tip holds while it lives: a plate and the loading
    // screen may share one picture, and it leaves the cache with its last
    // holder.
    cImageCacheEntry* entry = nullptr;
};

struct TutorialPlate {
    int plateX = 0, plateY = 0;
    Orvo::Image* plateImage = nullptr;  // the UI database's
    int textLeft = 0, textTop = 0;
    int textWidth = 0, textHeight = 0;
    int imageX = 0, imageY = 0;  // tip picture centre, relative to the plate
    Orvo::Font* font = nullptr;
    std::vector<TutorialTip> tips;
    int fade = 0;  // 0-30
    std::string requested;
    bool hasRequest = false;
    int current = -1;  // index into tips, -1 none
};

// The section's layout; the tips, fade and request stay as they are.
void LoadTutorialSettings(TutorialPlate& plate, const std::string& section, const std::string& file = kTutorialFile);
// Key, text and (for a text) the picture, held in the image cache.
void LoadTutorialTip(const std::string& key, TutorialTip& tip);
// Lets go of the tip's picture; the last holder removes it from the cache.
void ReleaseTutorialTip(TutorialTip& tip);
// Appends a tip of the key unless the plate has one.
void AddTutorialTip(TutorialPlate& plate, const std::string& key);
// Index of the first tip of exactly this key, or -1.
int FindTutorialTip(const TutorialPlate& plate, const std::string& key);
void ClearTutorialTips(TutorialPlate& plate);
// A request lasts for the next update only.
void RequestTutorial(TutorialPlate& plate, const std::string& key);
// One 10 ms step of the fade and the shown tip.
void UpdateTutorialPlate(TutorialPlate& plate);
const TutorialTip* CurrentTutorialTip(const TutorialPlate& plate);
// alpha = fade x 255 / 30.
int TutorialPlateAlpha(const TutorialPlate& plate);
// The current tip at the fade's opacity; nothing without one.
void DrawTutorialPlateFaded(const TutorialPlate& plate, Orvo::Graphics& g);
// The plate with one tip in the current colour.
void DrawTutorialPlate(const TutorialPlate& plate, Orvo::Graphics& g, const TutorialTip& tip);
