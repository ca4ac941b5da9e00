// Loads the sample data the build generated ("main.pak" in the build tree)
// the way the game starts: the group "Loading" with its fonts, then the
// group "Game" entry by entry with its sounds, all headless.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "framework/app/resource_manager.hpp"
#include "framework/fonts/image_font.hpp"
#include "framework/resources/pak_interface.hpp"
#include "framework/sound/dsound_manager.hpp"
#include "framework/graphics/graphics.hpp"
#include "game/effects/builtin_presets.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/ui/obj_button.hpp"
#include "game/ui/object_bar.hpp"
#include "game/world/ini_reader.hpp"
#include "game/world/layer.hpp"
#include "game/world/map_file.hpp"
#include "game/world/res_ids.hpp"
#include "game/world/sound_table.hpp"
#include "game/world/world.hpp"
#include "platform/sound/audio.hpp"
#include "platform/files/files.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/level_harness.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/working_folder.hpp"
#include "tests/support/ui_test_access.hpp"

namespace {

// Each pixel is one 32-bit word, stored row after row, with alpha in the top byte, so the shift
// leaves 0 to 255. Neither the image pointer nor the coordinates are checked here: callers pass a
// non-null image and a point inside it.
uint32_t AlphaAt(Orvo::MemoryImage* image, int x, int y) { return image->GetBits()[y * image->width + x] >> 24; }

}  // namespace

// Follows the start of the game in order: mount the pak, read the manifest, load "Loading" in one
// call and "Game" entry by entry. After each group an Extract call fills the globals that
// gResourceSlots points at. Slots below kFirstSoundResourceId point at font pointers, those from
// there on at int sound ids, and the casts below rely on that split.
TEST(SampleData, LoadsTheGroupsLoadingAndGameWithEveryFontAndSound)
{
    const std::string pakPath = std::string(TestSupport::GameDataDir()) + "/main.pak";
    ASSERT_TRUE(Platform::FileExists(pakPath)) << "the build writes " << pakPath;
    TestSupport::TempDir dir;
    // From here relative names start in an empty folder, so "data/data.xml" has to come out of the
    // pak, and the sound cache is written where the test can look for it. The pak is mounted after
    // the move, so pakPath must hold from this folder too.
    TestSupport::WorkingFolder cwd(dir.Path());
    // The file calls go through the process's published pak interface.
    std::unique_ptr<PakInterface> own;
    // An interface that is already published is used as it is and own stays null. Otherwise making
    // one is expected to publish it, which the next assertion checks. Being declared early, own
    // outlives the sound manager and the resource manager.
    if (gPakInterface == nullptr)
        own = std::make_unique<PakInterface>();
    ASSERT_NE(gPakInterface, nullptr);
    ASSERT_TRUE(gPakInterface->MountPakFile(pakPath));

    auto device = std::make_shared<Platform::OfflineAudioDevice>();
    Orvo::DSoundManager sounds(device, false);
    Orvo::ResourceLoadHost host;
    // The host keeps a plain pointer. The sound manager, the host and the resource manager are
    // declared in this order so that they are destroyed in the reverse one, the user before what
    // it uses.
    host.soundManager = &sounds;
    Orvo::ResourceManager manager(nullptr);
    manager.SetLoadHost(&host);
    ASSERT_TRUE(manager.LoadManifest("data/data.xml")) << manager.GetFailureText();

    ASSERT_TRUE(manager.LoadGroup("Loading")) << manager.GetFailureText();
    ASSERT_TRUE(ExtractFontResources(&manager));
    for (int id = 0; id < kFirstSoundResourceId; ++id) {
        // The slot holds the address of the global, not the font, hence the second dereference.
        // The cast then proves that the global holds an image font and not some other kind.
        auto* font = dynamic_cast<Orvo::ImageFont*>(*static_cast<Orvo::Font**>(gResourceSlots[id]));
        ASSERT_NE(font, nullptr) << GetResourceNameById(id);
        EXPECT_GT(font->GetHeight(), 8) << GetResourceNameById(id);
        EXPECT_GT(font->TextWidth("Hello, World"), font->TextWidth("Hello")) << GetResourceNameById(id);
    }

    const int total = manager.CountGroupSounds("Game");
    EXPECT_EQ(total, 135);
    manager.BeginGroupLoad("Game");
    int loaded = 0;
    // A false return ends the loop but does not say whether the group is complete, so HasFailed is
    // asked before the count is trusted. With 135 sounds the loop has to count 137 entries.
    while (manager.LoadNextEntry())
        ++loaded;
    ASSERT_FALSE(manager.HasFailed()) << manager.GetFailureText();
    EXPECT_EQ(loaded, total + 2);  // the sounds and two images
    ASSERT_TRUE(ExtractSoundResources(&manager));
    std::set<int> ids;
    for (int id = kFirstSoundResourceId; id < kResourceIdCount; ++id) {
        int soundId = *static_cast<int*>(gResourceSlots[id]);
        EXPECT_TRUE(Orvo::IsValidSoundId(soundId)) << GetResourceNameById(id);
        ids.insert(soundId);
    }
    // The set drops duplicates, so 135 members mean that no two sound globals share an id.
    EXPECT_EQ(ids.size(), 135u);
    EXPECT_EQ(sounds.CountSounds(), 135);
    // Ogg sounds were decoded: their cache files now exist.
    EXPECT_TRUE(Platform::FileExists(dir.File("cached/data/sound/chime.wav")));

    Orvo::MemoryImage* sheet = manager.RequireImage("IMAGE_SAMPLE_SHEET").Get();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->celColumns, 4);
    EXPECT_EQ(sheet->celRows, 2);
    for (int cel = 0; cel < 8; ++cel) {
        // Cels are 32 pixels square, four to a row. Cel 5 gives x0 = 32 and y0 = 32: its corner
        // (32, 32) must be clear and its middle (48, 48) opaque.
        int x0 = (cel % 4) * 32, y0 = (cel / 4) * 32;
        EXPECT_EQ(AlphaAt(sheet, x0, y0), 0u) << cel;
        EXPECT_EQ(AlphaAt(sheet, x0 + 16, y0 + 16), 255u) << cel;
    }
    Orvo::MemoryImage* glow = manager.RequireImage("IMAGE_SAMPLE_GLOW").Get();
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(AlphaAt(glow, 0, 0), 0u);
    EXPECT_GT(AlphaAt(glow, 32, 24), 250u);

    manager.DeleteGroupEntries("");
    EXPECT_EQ(sounds.CountSounds(), 0);
    // The fonts go with the manager: their globals must not outlive it.
    for (int id = 0; id < kFirstSoundResourceId; ++id)
        *static_cast<Orvo::Font**>(gResourceSlots[id]) = nullptr;
}

// Reads two object trees from the UI database, the configuration and a small screen, then
// attaches, updates and draws the screen in memory without a window.
TEST(SampleData, UiDatabaseHoldsTheConfigurationAndTheTestScreen)
{
    TestSupport::WorkingFolder cwd(TestSupport::GameDataDir());
    ASSERT_TRUE(OpenResourceDatabase()) << GetResourceDatabaseError();
    ObjectList config;
    ASSERT_TRUE(LoadObjectTree("Quoril", config));
    ASSERT_EQ(config.size(), 1u);
    auto* main = dynamic_cast<sMain*>(config[0].get());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->xResolution, 800);
    EXPECT_EQ(main->yResolution, 600);
    EXPECT_FALSE(main->gameName.empty());
    EXPECT_FALSE(main->version.empty());

    // Every image of the table loads from its path.
    for (const DtmImageEntry& entry : GetDtmImageTable()) {
        // Each lookup is paired with a release, so the loop gives back every image it asked for
        // before the preload that follows.
        EXPECT_NE(GetDtmImage(entry.key), nullptr) << entry.path;
        ReleaseDtmImage(entry.key);
    }
    PreloadDtmImages();

    ObjectList screen;
    ASSERT_TRUE(LoadObjectTree("TestScreen", screen));
    sListener listener;
    // The screen is given a pointer to the listener, which has to live as long as the objects may
    // call it. Destroying the list by hand at the end keeps that order, since the listener is
    // declared after the screen.
    AttachObjectList(screen, &listener);
    auto* ok = dynamic_cast<sObjButton*>(FindObjectByName("ButtonOk", screen));
    auto* bar = dynamic_cast<sObjectBar*>(FindObjectByName("VolumeBar", screen));
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(ok->Caption(), "OK");
    ASSERT_NE(UiTestAccess::Of(*ok).image, nullptr);
    EXPECT_EQ(UiTestAccess::Of(*ok).cells[2], Orvo::Rect(80, 0, 80, 40));
    bar->SetValue(0.5f);
    // Ten updates must leave the value as it was set.
    for (int i = 0; i < 10; ++i)
        UpdateObjectList(screen, i);
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.5f);

    Orvo::MemoryImage frame;
    frame.Create(800, 600);
    Orvo::Graphics g(&frame);
    DrawObjectList(screen, &g);
    auto* bits = frame.GetBits();
    // The normal cell of the button is opaque and differs from the panel
    // behind it; the bar's back shows right of its half fill.
    const uint32_t buttonPixel = bits[520 * 800 + 400], panelPixel = bits[520 * 800 + 300];
    EXPECT_EQ(buttonPixel >> 24, 0xFFu);
    EXPECT_NE(buttonPixel, panelPixel);
    EXPECT_NE(bits[368 * 800 + 350], bits[368 * 800 + 450]);

    // The objects go while the database that supplied their images is still open.
    DestroyObjectList(screen);
    DestroyObjectList(config);
    CloseResourceDatabase();
}

// Loads no sound at all: the globals get made-up ids, the table is built over them, and each entry
// must carry the id of the global it is named after.
TEST(SampleData, SoundTableNamesEverySoundAndItsGroupsResolve)
{
    TestSupport::WorkingFolder cwd(TestSupport::GameDataDir());
    // Drops whatever an earlier test left in the ini cache, so that the table is read from this
    // data folder.
    IniReleaseCache();
    gIniCacheFileName.clear();
    // Distinct stand-in ids in the sound globals.
    for (int id = kFirstSoundResourceId; id < kResourceIdCount; ++id)
        *static_cast<int*>(gResourceSlots[id]) = 1000 + id;
    InitSoundTable();
    ASSERT_NE(gGameSoundTable, nullptr);
    // One entry for each sound and eight more: 143 when there are 135 sounds.
    EXPECT_EQ(gGameSoundTable->entries.size(), size_t(kResourceIdCount - kFirstSoundResourceId + 8));
    for (int id = kFirstSoundResourceId; id < kResourceIdCount; ++id) {
        // The table's names are the resource names without their first six characters. A shorter
        // resource name would make substr throw.
        const std::string name = std::string(GetResourceNameById(id)).substr(6);
        const SoundEntry* entry = FindSound(gGameSoundTable.get(), name);
        ASSERT_NE(entry, nullptr) << name;
        // The offset of 1000 keeps a sound id apart from its resource id, so an entry that held
        // the plain resource id would fail here.
        EXPECT_EQ(entry->soundId, 1000 + id) << name;
    }
    for (const char* group : {"BOMB_EXPLOSON_1", "HERO_JUMP", "HERO_DAMAGE", "HERO_RUN"}) {
        const SoundEntry* entry = FindSound(gGameSoundTable.get(), group);
        ASSERT_NE(entry, nullptr) << group;
        EXPECT_GE(entry->links.size(), 2u) << group;
        for (const SoundEntry* link : entry->links)
            EXPECT_NE(link, nullptr) << group;
    }
    DestroySoundTable();
    IniReleaseCache();
    gIniCacheFileName.clear();
    // Takes the made-up ids out of the globals again, so that no later test in the process
    // mistakes them for loaded sounds.
    for (int id = kFirstSoundResourceId; id < kResourceIdCount; ++id)
        *static_cast<int*>(gResourceSlots[id]) = -1;
}

TEST(SampleData, BuiltinPresetsTakeEveryImageFromTheUiDatabase)
{
    TestSupport::WorkingFolder cwd(TestSupport::GameDataDir());
    ASSERT_TRUE(OpenResourceDatabase()) << GetResourceDatabaseError();
    // The presets get their images through the function passed in, so the database must be open
    // before this call.
    CreateBuiltinParticlePresets(GetDtmImage);
    for (int slot = 0; slot < kBuiltinParticlePresetCount; ++slot) {
        // Nothing is asked of slots 49 and 50, neither a preset nor an image.
        if (slot == 49 || slot == 50)
            continue;
        ASSERT_NE(gBuiltinParticlePresets[slot], nullptr) << slot;
        EXPECT_NE(gBuiltinParticlePresets[slot]->image, nullptr) << slot;
    }
    // The presets go before the database that their images come from.
    DestroyBuiltinParticlePresets();
    CloseResourceDatabase();
}

TEST(SampleData, TheFirstLevelLoadsWithItsLayersObjectsAndTerrain)
{
    TestSupport::LevelHarness harness;
    cWorld& world = harness.World();
    std::string error;
    ASSERT_TRUE(LoadMap(&world, std::string(TestSupport::GameDataDir()) + "/data/maps/first_test.map", &error)) << error;
    // The sky behind the clouds, the earth behind the ditches, the drawn
    // ground, the play and the front, in drawing order.
    const char* const layers[] = {"sky", "back", "ditches", "ground", "player", "front"};
    // Fatal, because the loop below indexes layers by the world's count and would read past the
    // array if there were more.
    ASSERT_EQ(world.GetLayers().count, std::size(layers));
    for (uint32_t i = 0; i < world.GetLayers().count; ++i)
        EXPECT_STREQ(world.GetLayers().At<cLayer>(i)->GetName(), layers[i]) << i;
    EXPECT_NE(FindHero(&world), nullptr);
    // What a run meets: nine coins, the dog, the guide, a checkpoint, the
    // gate; a lose area in each ditch over its spikes and one along the
    // bottom; five clouds.
    std::map<int16_t, int> counts;
    for (uint32_t i = 0; i < world.GetObjectList().count; ++i) {
        const cInstance* object = world.GetObjectList().At<cInstance>(i);
        // Objects without a prototype have no type and are left out of the tally.
        if (object != nullptr && object->GetProto() != nullptr)
            counts[object->GetProto()->type] += 1;
    }
    const std::pair<int16_t, int> expected[] = {
        {kTypeHero, 1},     {kTypeStaticCoin, 9},  {kTypeWarrior, 1}, {kTypeTutorial, 1}, {kTypeCheckpoint, 1},
        {kTypeEntrance, 1}, {kTypeLoseTrigger, 3}, {kTypeSpike, 2},   {kTypeCloud, 5},
    };
    // Looking up a type that never occurred adds it with a count of 0, so a missing kind fails
    // like a wrong number. Types outside the list are not checked.
    for (const auto& [type, count] : expected)
        EXPECT_EQ(counts[type], count) << "type " << type;
    // The floor in four pieces, the step's three sides, each ditch's three,
    // the walls at both ends.
    EXPECT_EQ(world.GetCollisionGrid().Segments().size(), 15u);
}
