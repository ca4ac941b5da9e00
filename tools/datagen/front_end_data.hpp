// The sample data of the game's front end: the screens' UI trees (splash,
// loading, main menu, game over) with their images and texts, the image
// cursor, and the intro splash's settings and pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/dtm_writer.hpp"
#include "tools/datagen/sample_data.hpp"

namespace DataGen {

// Adds the trees "mnSplash", "mnLoading", "mnMainMenu" and "mnGameOver", the
// "cursor" image and what they draw to the database; the images go to
// "data/ui".
void AddFrontEndScreens(GeneratorContext& ctx, DtmWriter& writer);

// "data/splash/param.ini" and the pictures "dev.jpg" and "splash00.jpg".
bool AddSplashData(GeneratorContext& ctx);

// The settings file's text.
std::string SplashParamIni(int showTime, int fadeTime, uint32_t backRgb);

}  // namespace DataGen
