/*
 * Writes scene sections as INI text through IniSection, which opens a section and adds its keys in
 * list order. Keys prefixed (0) hold the starting keyframe and those prefixed (1) the final one.
 * Numbers that vary pass through IniNumber, while fixed ones are written as literal strings.
 */
#include "tools/datagen/formats/scene_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace DataGen {

void IniSection(IniWriter& ini, const std::string& section, IniKeyList keys)
{
    ini.Section(section);
    for (const auto& [key, value] : keys)
        ini.Key(key, value);
}

std::string IniNumber(double value)
{
    // The format keeps six significant digits: 0.50 becomes 0.5 and 999999 stays whole, but
    // 1000000 turns into 1e+06, so times should stay below that to be plain digits.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void WriteSceneMain(IniWriter& ini, int nextSceneTime)
{
    IniSection(ini, "main", {{"next_scene_time", IniNumber(nextSceneTime)}});
}

void WriteSceneElement(IniWriter& ini, const SceneElementSpec& e)
{
    const auto N = IniNumber;
    // Angle and frame start at 0, so the spec carries only their final values. The image name is
    // relative to the story folder.
    IniSection(ini, e.section,
               {{"image", "DATA\\STORY\\" + e.image}, {"max_frame", N(e.frames)}, {"start_time", N(e.start)},
                {"finish_time", N(e.finish)}, {"c_x", "0"}, {"c_y", "0"}, {"(0)x", N(e.x0)}, {"(0)y", N(e.y0)},
                {"(0)scale", N(e.scale0)}, {"(0)alpha", N(e.alpha0)}, {"(0)angle", "0"}, {"(0)frame", "0"},
                {"(0)type", e.type}, {"(1)x", N(e.x1)}, {"(1)y", N(e.y1)}, {"(1)scale", N(e.scale1)},
                {"(1)alpha", N(e.alpha1)}, {"(1)angle", N(e.angle1)}, {"(1)frame", N(e.frame1)}});
}

void WriteSceneText(IniWriter& ini, const char* section, const std::string& key, int start, int finish)
{
    // Position and style are fixed; over the given time the text rises from y 500 to 490 while its
    // alpha goes from 0 to 255.
    IniSection(ini, section,
               {{"text", key}, {"font", "FONT_STORY"}, {"text_x", "600"}, {"text_y", "40"}, {"text_sx", "600"},
                {"text_sy", "60"}, {"text_align", "0"}, {"start_time", IniNumber(start)},
                {"finish_time", IniNumber(finish)}, {"(0)x", "400"}, {"(0)y", "500"}, {"(0)alpha", "0"},
                {"(0)scale", "1"}, {"(0)type", "sin"}, {"(1)x", "400"}, {"(1)y", "490"}, {"(1)alpha", "255"},
                {"(1)scale", "1"}});
}

void WriteSceneCamera(IniWriter& ini, int finish, double zoom, int fromAlpha)
{
    // Zoomed by s about the screen's centre and panned by p, the picture's
    // right edge lies at 400 + (400 - p) s: it reaches the screen's edge
    // while p <= 400 (s - 1) / s, through the whole zoom as pan and zoom
    // ease together.
    const double pan = std::max(0.0, std::floor(400.0 * (zoom - 1.0) / zoom) - 1.0);
    // The pan is rounded down and reduced by one pixel: zoom 1.25 allows 80 and gives 79. At zoom
    // 1 the result would be -1, so it is held at 0.
    IniSection(ini, "camera0",
               {{"start_time", "0"}, {"finish_time", IniNumber(finish)}, {"(0)x", "0"}, {"(0)y", "0"},
                {"(0)scale", "1"}, {"(0)alpha", IniNumber(fromAlpha)}, {"(0)type", "tan"}, {"(1)x", IniNumber(pan)}, {"(1)y", "0"},
                {"(1)scale", IniNumber(zoom)}, {"(1)alpha", "255"}});
}

}  // namespace DataGen
