// Writing the story's slide scene files: the sections of one scene (its
// "main" section, a camera, picture elements moving between two keyframes
// and a text), in the keys the scene reader takes.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "tools/datagen/formats/ini_writer.hpp"

namespace DataGen {

using IniKeyList = std::initializer_list<std::pair<const char*, std::string>>;

// A section with its keys in order.
void IniSection(IniWriter& ini, const std::string& section, IniKeyList keys);
// A number as the files write it: no trailing zeros.
std::string IniNumber(double value);

// One picture element of a scene: a strip of `frames` cels under
// "DATA\STORY\" moving from key 0 to key 1 between its start and finish
// (ms), eased by `type` ("linear", "sin", "cos", "tan" or "impulse").
struct SceneElementSpec {
    const char* section;
    std::string image;
    int frames;
    int start, finish;
    double x0, y0, x1, y1;
    double scale0, scale1, alpha0, alpha1, angle1;
    int frame1;
    const char* type;
};

// "main": the time before the scene's end at which the next one starts.
void WriteSceneMain(IniWriter& ini, int nextSceneTime);
void WriteSceneElement(IniWriter& ini, const SceneElementSpec& element);
// A text of the database key, fading in near the screen's bottom.
void WriteSceneText(IniWriter& ini, const char* section, const std::string& key, int start, int finish);
// "camera0": fades the scene in from `fromAlpha` (0 to 255), zooms to
// `zoom` by `finish` and pans right by as much as the zoom lets an 800
// pixel wide picture at x 0 still fill the screen (a pixel to spare).
void WriteSceneCamera(IniWriter& ini, int finish, double zoom, int fromAlpha = 0);

}  // namespace DataGen
