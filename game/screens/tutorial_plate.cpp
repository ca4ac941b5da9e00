// TutorialPlate: the layout file, the tips with their pictures, the fade
// and the drawing.
#include "game/screens/tutorial_plate.hpp"

#include "framework/graphics/font.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"
#include "game/screens/story_ini.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/ui/text.hpp"
#include "game/world/image_cache.hpp"

using Orvo::Color;
using Orvo::Graphics;
using Orvo::Rect;

// The text position is stored in screen coordinates, the picture position relative to the plate:
// with plate_x 100 and text_x 20, textLeft becomes 120, while imageX keeps its file value and
// DrawTutorialPlate adds the plate's origin. So the plate's own position has to be read first, and
// moving plateX later would leave the text behind.
void LoadTutorialSettings(TutorialPlate& plate, const std::string& section, const std::string& file)
{
    plate.plateX = StoryIniInt(file, section, "plate_x");
    plate.plateY = StoryIniInt(file, section, "plate_y");
    const std::string image = StoryIniText(file, section, "plate_image");
    plate.plateImage = image.empty() ? nullptr : GetDtmImage(image);
    plate.textLeft = plate.plateX + StoryIniInt(file, section, "text_x");
    plate.textTop = plate.plateY + StoryIniInt(file, section, "text_y");
    plate.textWidth = StoryIniInt(file, section, "text_size_x");
    plate.textHeight = StoryIniInt(file, section, "text_size_y");
    plate.imageX = StoryIniInt(file, section, "image_x");
    plate.imageY = StoryIniInt(file, section, "image_y");
    plate.font = FontByResourceName(StoryIniText(file, section, "font"), nullptr);
}

void LoadTutorialTip(const std::string& key, TutorialTip& tip)
{
    // A tip that is loaded again first gives up its hold on the old picture. It also means that
    // the early return below leaves the tip without a picture.
    ReleaseTutorialTip(tip);
    tip.key = key;
    tip.text = GetDtmText(key);
    if (tip.text.empty() || gImageCache == nullptr)
        return;
    const std::string path = "DATA\\TUTORIAL\\" + key + ".jpg";
    tip.entry = FindOrLoadImage(gImageCache, path.c_str(), 1);
    HoldCachedImage(tip.entry);
    tip.image = tip.entry != nullptr ? tip.entry->image : nullptr;
}

void ReleaseTutorialTip(TutorialTip& tip)
{
    // The entry's image names what is to be removed, so the pointers are cleared only afterwards.
    // Once they are null, a second release does nothing.
    if (tip.entry != nullptr) {
        ReleaseCachedImage(tip.entry);
        if (tip.entry->holds == 0)
            RemoveCachedImage(tip.entry->image);
    }
    tip.entry = nullptr;
    tip.image = nullptr;
}

int FindTutorialTip(const TutorialPlate& plate, const std::string& key)
{
    for (size_t i = 0; i < plate.tips.size(); ++i)
        if (plate.tips[i].key == key)
            return int(i);
    return -1;
}

void AddTutorialTip(TutorialPlate& plate, const std::string& key)
{
    if (FindTutorialTip(plate, key) >= 0)
        return;
    plate.tips.emplace_back();
    LoadTutorialTip(key, plate.tips.back());
}

void ClearTutorialTips(TutorialPlate& plate)
{
    // TutorialTip has no destructor that lets go of its entry, so clearing the vector alone would
    // leave the holds counted in the cache.
    for (TutorialTip& tip : plate.tips)
        ReleaseTutorialTip(tip);
    plate.tips.clear();
    plate.current = -1;
}

void RequestTutorial(TutorialPlate& plate, const std::string& key)
{
    plate.requested = key;
    plate.hasRequest = true;
}

void UpdateTutorialPlate(TutorialPlate& plate)
{
    // One request pays for one step up, so a guide has to ask before each update to keep the plate
    // rising. An unknown key sets current to -1 although the fade still rises.
    if (plate.hasRequest) {
        if (plate.fade < kTutorialFadeSteps)
            plate.fade += 1;
        plate.current = FindTutorialTip(plate, plate.requested);
        plate.hasRequest = false;
        plate.requested.clear();
        return;
    }
    // The tip stays current while the plate fades out: from fade 1, one update lowers it to 0 and
    // the next one drops the tip.
    if (plate.fade <= 0)
        plate.current = -1;
    else
        plate.fade -= 1;
}

const TutorialTip* CurrentTutorialTip(const TutorialPlate& plate)
{
    return plate.current >= 0 && size_t(plate.current) < plate.tips.size() ? &plate.tips[size_t(plate.current)]
                                                                            : nullptr;
}

// Multiplying before dividing keeps the integer steps fine: fade 15 gives 3825 / 30 = 127.
int TutorialPlateAlpha(const TutorialPlate& plate) { return plate.fade * 255 / kTutorialFadeSteps; }

void DrawTutorialPlateFaded(const TutorialPlate& plate, Graphics& g)
{
    const TutorialTip* tip = CurrentTutorialTip(plate);
    if (tip == nullptr)
        return;
    g.SetColor(Color(255, 255, 255, TutorialPlateAlpha(plate)));
    g.SetTintImages(true);
    DrawTutorialPlate(plate, g, *tip);
    g.SetTintImages(false);
}

void DrawTutorialPlate(const TutorialPlate& plate, Graphics& g, const TutorialTip& tip)
{
    if (plate.plateImage != nullptr)
        g.DrawImage(plate.plateImage, plate.plateX, plate.plateY);
    if (tip.image != nullptr) {
        const int w = tip.image->GetWidth(), h = tip.image->GetHeight();
        g.DrawImage(tip.image, plate.plateX + plate.imageX - w / 2, plate.plateY + plate.imageY - h / 2);
    }
    if (plate.font == nullptr)
        return;
    g.SetFont(plate.font);
    const int spacing = plate.font->GetLineSpacing();
    // The wrapped height is measured first to centre the text vertically: 60 high in a box of 100
    // starts 20 below textTop. Text taller than the box gives a negative offset and sticks out
    // equally above and below.
    const int a = g.GetWordWrappedHeight(plate.textWidth, tip.text, spacing);
    g.WriteWordWrapped(Rect(plate.textLeft, plate.textTop + (plate.textHeight - a) / 2, plate.textWidth, a), tip.text,
                       spacing, -1);
}
