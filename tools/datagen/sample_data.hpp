// The sample data set: everything the generator writes, built up group by
// group so that later parts (maps, INI files, the UI database, music) add
// their own steps next to these.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/datagen/formats/data_set.hpp"
#include "tools/datagen/formats/dtm_writer.hpp"
#include "tools/datagen/formats/manifest_writer.hpp"
#include "tools/mapwriter/tmx_level.hpp"

namespace DataGen {

struct GeneratorContext {
    DataSet files;
    ManifestWriter manifest;
    // A scratch folder for helpers that can only write files (the bitmap
    // font renderer); its files are taken into the data set.
    std::string workFolder;
    std::string error;
    // The folder of the levels kept as editor maps: when set, they replace
    // the world-map levels the code makes.
    std::string levelsFolder;
    // Every level written, by path, as it was before its edges and ground
    // were added.
    std::vector<std::pair<std::string, MapWriter::TmxLevel>> madeLevels;
};

// Group "Loading": the eight fonts of the game's resource table, as bitmap
// fonts rendered from a system face into "data/fonts".
bool AddLoadingFonts(GeneratorContext& ctx);
// Group "Game": every sound of the resource table, each backed by the
// synthesised effect that fits its name (game_sounds_data) in "data/sound".
bool AddGameSounds(GeneratorContext& ctx);
// Group "Game": images drawn by code in "data/images", one with an alpha
// file and one sprite sheet with an alpha grid.
bool AddSampleImages(GeneratorContext& ctx);

// "data/sound/sound.ini": one entry per sound of the resource table (its
// section is the resource name without "SOUND_"), then the random groups
// the game plays by one name: "BOMB_EXPLOSON_1" over the three explosions
// and the hero's run, rope, stair, swim, climb, jump and damage sounds.
std::string BuildSoundTableIni();
bool AddSoundTable(GeneratorContext& ctx);

// The UI database "data/resources.dtm": the configuration tree "Quoril"
// (800 x 600), the tree of a test screen with a sprite, a text, a button, a
// check box and a bar, and the image and text tables they use; the images
// are drawn by code into "data/ui"; and the twenty particle images of the
// built-in presets, by key, in "data/ui/particles".
bool AddUiDatabase(GeneratorContext& ctx);
// Every tree and table entry of the database, and the image files they
// name, added to the writer and the data set.
bool BuildUiDatabase(GeneratorContext& ctx, DtmWriter& writer);

// Runs every step and adds the manifest "data/data.xml". False with
// ctx.error set when a step fails.
bool GenerateSampleData(GeneratorContext& ctx);

// Writes the data set below the folder and "main.pak" beside it.
bool WriteSampleData(const GeneratorContext& ctx, const std::string& folder, std::string* error);

}  // namespace DataGen
