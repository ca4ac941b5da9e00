// The generated data set is complete: every file the game asks for while it
// loads each generated level and a level with one object of every class,
// the presets of every kind table, the slide shows, the UI
// database with its images, the sound table and the music exists in the
// build's data folder. The files are read from the folder (no archive is
// mounted), so every open goes through the platform's resolver, which
// reports each file it does not find.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/sound/bass_music_interface.hpp"
#include "game/effects/bubble.hpp"
#include "game/effects/builtin_presets.hpp"
#include "game/objects/bomb_bird.hpp"
#include "game/objects/cannon.hpp"
#include "game/objects/checkpoint.hpp"
#include "game/objects/destroy_surface.hpp"
#include "game/objects/entrance_flag.hpp"
#include "game/objects/fish_warrior.hpp"
#include "game/objects/jumpad.hpp"
#include "game/objects/trap.hpp"
#include "game/objects/warrior.hpp"
#include "game/screens/story_scene.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/world/bonus_type.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/ini_reader.hpp"
#include "game/world/res_ids.hpp"
#include "game/world/sound_table.hpp"
#include "platform/sound/audio.hpp"
#include "platform/files/files.hpp"
#include "tests/game/objects/objects_level_fixture.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/every_object_level.hpp"
#include "tests/support/game_sound.hpp"
#include "tests/support/level_harness.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace {

std::set<std::string>* gAsked = nullptr;

// A path as the data set names it: lower case, '/' between folders.
std::string DataPath(std::string_view path)
{
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(tolower(c)); });
    while (out.rfind("./", 0) == 0)
        out.erase(0, 2);
    return out;
}

void RecordMissing(std::string_view path) { gAsked->insert(DataPath(path)); }

bool IsImageType(const std::string& extension)
{
    for (const char* type : {".tga", ".jpg", ".png", ".gif", ".j2k", ".jp2"})
        if (extension == type)
            return true;
    return false;
}

// The files asked for that the data set lacks. An image is asked for by
// its base name in several file types and with an optional alpha file
// ("_" before the name): it is missing only when no type of it exists. An
// empty name is an animation a preset leaves out (a rider without a sleep
// animation), not a file.
std::set<std::string> MissingFiles(const std::set<std::string>& asked)
{
    std::set<std::string> missing;
    for (const std::string& path : asked) {
        const size_t slash = path.rfind('/');
        const size_t dot = path.rfind('.');
        const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        const std::string extension = hasExtension ? path.substr(dot) : "";
        if (IsImageType(extension)) {
            if (path.compare(slash == std::string::npos ? 0 : slash + 1, 1, "_") == 0)
                continue;
            const std::string base = path.substr(0, dot);
            if (base.empty() || base.back() == '/')
                continue;
            bool found = false;
            for (const char* type : {".tga", ".jpg", ".png", ".gif"})
                found = found || Platform::FileExists(base + type);
            if (found)
                continue;
        }
        const std::string shown = IsImageType(extension) ? path.substr(0, dot) + " (an image)" : path;
        // Decoded sounds are cached on first use; the cache is not data.
        if (path.rfind("cached/", 0) == 0)
            continue;
        missing.insert(shown);
    }
    return missing;
}

// The UI database's images, read like the sprites from the data folder; a
// file it cannot load is reported to the recorder through the resolver.
class QuietDtmHost : public DtmHost {
public:
    std::unique_ptr<Orvo::Image> LoadImage(const std::string& basePath) override
    {
        return std::unique_ptr<Orvo::Image>(ObjectsTest::LoadGameDataImage(basePath.c_str()));
    }
    void ShowMessage(const std::string&, const std::string&) override {}
};

class GameDataComplete : public ::testing::Test {
protected:
    void SetUp() override
    {
        gAsked = &mAsked;
        Platform::SetMissingFileObserver(&RecordMissing);
        InitImageCache(&mCache);
        mCache.SetLoader(&ObjectsTest::LoadGameDataImage);
        gImageCache = &mCache;
        SetDtmHost(&mDtmHost);
    }
    void TearDown() override
    {
        Platform::SetMissingFileObserver(nullptr);
        gAsked = nullptr;
        SetDtmHost(nullptr);
        gImageCache = nullptr;
        IniReleaseCache();
        gIniCacheFileName.clear();
    }

    TestSupport::ScopedWorkingDir mCwd{TestSupport::GameDataDir()};
    std::set<std::string> mAsked;
    cImageCache mCache;
    QuietDtmHost mDtmHost;
};

}  // namespace

TEST_F(GameDataComplete, EveryLevelAndKindTableFindsAllItsFiles)
{
    // The UI database: its trees and images, and the particle presets that
    // take their images from it.
    ASSERT_TRUE(OpenResourceDatabase()) << GetResourceDatabaseError();
    for (const DtmImageEntry& entry : GetDtmImageTable()) {
        EXPECT_NE(GetDtmImage(entry.key), nullptr) << entry.key << " " << entry.path;
        ReleaseDtmImage(entry.key);
    }
    for (const std::string& tree : GetDtmTreeNames()) {
        ObjectList objects;
        EXPECT_TRUE(LoadObjectTree(tree, objects)) << tree;
        DestroyObjectList(objects);
    }
    CreateBuiltinParticlePresets(GetDtmImage);
    // The play screen's panel takes its images from the database by the
    // keys its INI file gives.
    const struct {
        const char* section;
        const char* key;
    } hudImages[] = {{"condition", "time_plate"}, {"condition", "item_plate"}, {"star", "plate"},
                     {"life", "icon_image"},      {"scores", "icon_image"},    {"hit", "image"},
                     {"level", "icon_image"},     {"oxygen", "bar_image"},     {"oxygen", "back_image"}};
    for (const auto& image : hudImages) {
        char key[260] = {};
        ASSERT_TRUE(IniGetString("DATA\\game_menu.ini", image.section, image.key, key, int(sizeof key) - 1))
            << image.section << "/" << image.key;
        EXPECT_NE(GetDtmImage(key), nullptr) << image.section << "/" << image.key << "=" << key;
        ReleaseDtmImage(key);
    }

    // Every generated level, loaded as the play screen loads it, with a few
    // updates for the objects that read their files once running; then a
    // level with one object of every class, for the classes the objects
    // only make while a level runs.
    std::vector<Platform::DirEntry> maps;
    ASSERT_TRUE(Platform::ListDirectory("data/maps", "*.map", maps));
    EXPECT_GE(maps.size(), 2u);
    std::vector<std::string> levels;
    for (const Platform::DirEntry& map : maps)
        levels.push_back("data/maps/" + map.name);
    TestSupport::TempDir scratch;
    std::string error;
    ASSERT_TRUE(MapWriter::WriteMap(TestSupport::MakeEveryObjectLevel(), scratch.File("every.map"), &error)) << error;
    levels.push_back(scratch.File("every.map"));
    for (const std::string& level : levels) {
        SCOPED_TRACE(level);
        TestSupport::LevelHarness harness;
        TestSupport::TestContext context;
        context.ResetLevel();
        EXPECT_TRUE(context.LoadLevel(level.c_str(), &error)) << error;
        for (int i = 0; i < 20; ++i) {
            context.AddPlayTime(10);
            context.UpdateLevel();
        }
        context.DropLevel();
    }

    // Every kind of the kind tables, whether a level uses it or not.
    cPresetList presets;
    for (const FishKind& kind : kFishKinds)
        EXPECT_NE(GetFishPreset(kind.key, presets, kind.iniPath), nullptr) << kind.key;
    for (const BirdKind& kind : kBirdKinds)
        EXPECT_NE(GetBirdPreset(kind.key, presets, kind.iniPath), nullptr) << kind.key;
    for (const JumpadKind& kind : kJumpadKinds)
        EXPECT_NE(GetJumpadPreset(kind.presetKey, presets, kind.iniPath), nullptr) << kind.presetKey;
    for (const WarriorKind& kind : kWarriorKinds)
        EXPECT_NE(GetWarriorPreset(kind.presetKey, kind.iniPath, presets), nullptr) << kind.presetKey;
    ClearPresetList(presets);

    // The files the game opens by fixed name.
    InitSoundTable();
    EXPECT_NE(gGameSoundTable, nullptr);
    DestroySoundTable();
    for (const char* ini : {kBonusIniPath, kCheckpointIniPath, kEntranceIniPath, kTrapIniPath, "DATA\\game_menu.ini",
                            "DATA\\SPLASH\\param.ini"}) {
        std::vector<char> sections;
        IniListSections(ini, sections);
        EXPECT_GT(sections.size(), 1u) << ini;
    }
    for (const char* image : {"data\\objects\\hero\\shadow.tga", "data\\objects\\hero\\wave.tga", kCrackImagePath,
                              kCannonBarrelImage, kCannonShotImage, "DATA\\FX\\bubble_body.jpg",
                              "DATA\\FX\\bubble_dust.tga", "DATA\\FX\\bubble_glow.tga"})
        EXPECT_NE(FindOrLoadImage(&mCache, image, 0)->image, nullptr) << image;

    // The slide shows: the opening story, the five diamonds and the final
    // show, each with its scenes, and every element with its picture or its
    // text in the database.
    for (const char* show : {"scene", "diamond_red", "diamond_yellow", "diamond_green", "diamond_blue",
                             "diamond_magenta", "final"}) {
        SceneSequence slides(std::string("DATA\\STORY\\") + show);
        EXPECT_GE(slides.scenes.size(), 2u) << show;
        for (const auto& scene : slides.scenes)
            for (const auto& element : scene->elements)
                EXPECT_TRUE(element->image != nullptr || !element->text.empty()) << show;
        ClearScenes(slides);
    }

    // The music: the menu, five level themes and the bonus level's.
    Orvo::BassMusicInterface music(std::make_shared<Platform::OfflineAudioDevice>());
    std::vector<std::string> tracks = {"data/music/menu.ogg", "data/music/bonus.ogg"};
    for (int theme = 1; theme <= 5; ++theme)
        tracks.push_back("data/music/theme" + std::to_string(theme) + ".ogg");
    for (size_t i = 0; i < tracks.size(); ++i)
        EXPECT_TRUE(music.LoadMusic(int(i), tracks[i])) << tracks[i];

    DestroyBuiltinParticlePresets();
    CloseResourceDatabase();
    ClearImageCache(&mCache);

    const std::set<std::string> missing = MissingFiles(mAsked);
    std::string list;
    for (const std::string& path : missing)
        list += "\n  " + path;
    EXPECT_TRUE(missing.empty()) << "the game asks for files the data set lacks:" << list;
}

namespace {

// Every animation the preset names has its image, cut into as many cels of
// the sprite's height as the animation has frames.
void ExpectAnimations(const cAnimDesc* anims, int count, const std::string& kind)
{
    for (int i = 0; i < count; ++i) {
        if (anims[i].image == nullptr)
            continue;
        EXPECT_GT(anims[i].frames, 0) << kind << " animation " << i;
        EXPECT_EQ(anims[i].image->height, anims[i].frames * -2 * anims[i].spry) << kind << " animation " << i;
    }
}

void ExpectSounds(const std::vector<std::string>& names, const std::string& kind)
{
    for (const std::string& name : names) {
        if (!name.empty()) {
            EXPECT_NE(FindSound(gGameSoundTable.get(), name), nullptr) << kind << " " << name;
        }
    }
}

}  // namespace

TEST_F(GameDataComplete, EveryRiderAndSwimmerKindFliesWithItsCelsAndSounds)
{
    InitSoundTable();
    ASSERT_NE(gGameSoundTable, nullptr);
    cPresetList presets;
    for (const FishKind& kind : kFishKinds) {
        const cFishPreset* preset = GetFishPreset(kind.key, presets, kind.iniPath);
        ASSERT_NE(preset, nullptr);
        EXPECT_TRUE(preset->Has(FISH_SWIM)) << kind.key;
        ExpectAnimations(preset->anims, 5, kind.key);
        ExpectSounds({preset->stun, preset->attack, preset->jump, preset->fly}, kind.key);
    }
    for (const BirdKind& kind : kBirdKinds) {
        const cBirdPreset* preset = GetBirdPreset(kind.key, presets, kind.iniPath);
        ASSERT_NE(preset, nullptr);
        EXPECT_NE(preset->anims[0].image, nullptr) << kind.key;
        EXPECT_NE(preset->anims[1].image, nullptr) << kind.key;
        ASSERT_NE(preset->bomb, nullptr) << kind.key;
        EXPECT_NE(preset->bomb->image, nullptr) << kind.key;
        ExpectAnimations(preset->anims, 3, kind.key);
        ExpectSounds({preset->stun, preset->attack, preset->fly}, kind.key);
    }
    ClearPresetList(presets);
    ClearImageCache(&mCache);
    DestroySoundTable();
}

TEST_F(GameDataComplete, EveryWarriorKindHasItsCelsSoundsAndAnIdle)
{
    InitSoundTable();
    ASSERT_NE(gGameSoundTable, nullptr);
    cPresetList presets;
    for (const WarriorKind& kind : kWarriorKinds) {
        SCOPED_TRACE(kind.presetKey);
        const cWarriorPreset* preset = GetWarriorPreset(kind.presetKey, kind.iniPath, presets);
        ASSERT_NE(preset, nullptr);
        EXPECT_TRUE(preset->Has(WARRIOR_IDLE0) || preset->Has(WARRIOR_IDLE1) || preset->Has(WARRIOR_IDLE2) ||
                    preset->Has(WARRIOR_IDLE3));
        EXPECT_TRUE(preset->Has(WARRIOR_MOVE));
        // A warrior stands on its position: each cel is as high as the
        // sprite reaches above it, and the strip holds as many cels as the
        // animation's frames (an image shared by two animations with
        // different counts would be cut wrongly for one of them).
        for (int action = 0; action < kWarriorActionCount; ++action) {
            const cAnimDesc& anim = preset->animations[action];
            if (anim.image == nullptr)
                continue;
            EXPECT_GT(anim.frames, 0) << kWarriorActionNames[action];
            EXPECT_EQ(anim.image->height, anim.frames * -anim.spry) << kWarriorActionNames[action];
        }
        // What each activity needs to start: its reach and an animation.
        EXPECT_TRUE(preset->throwDist <= 0.0f || preset->Has(WARRIOR_THROW_IN) || preset->Has(WARRIOR_THROW_OUT))
            << kind.presetKey;
        EXPECT_TRUE(preset->watchDist <= 0.0f || preset->Has(WARRIOR_SLEEP)) << kind.presetKey;
        EXPECT_TRUE(preset->runDist <= 0.0f || preset->Has(WARRIOR_RUN)) << kind.presetKey;
        ExpectSounds({preset->stunSound, preset->fireSound, preset->attackSound, preset->sleepSound,
                      preset->stepSound.name, preset->runSound.name},
                     kind.presetKey);
        EXPECT_FALSE(preset->stunSound.empty());
    }
    ClearPresetList(presets);
    ClearImageCache(&mCache);
    DestroySoundTable();
}
