/*
 * Drives the sound table from INI text to recorded plays: InitSoundTable turns sections into
 * entries, the play functions choose a variant and work out volume and pan, and a fake sound
 * manager records what reaches it. The table, the random state, the play screen pointer and the
 * SOUND_ ids are all globals, so the fixture or the test has to put them back. Positions passed to
 * the play functions are offsets from the listener, which sits at (0, 0).
 */
#include <gtest/gtest.h>

#include "game/world/context.hpp"
#include "game/world/ini_reader.hpp"
#include "game/world/instance.hpp"
#include "game/world/res_ids.hpp"
#include "game/world/sound_table.hpp"
#include "game/world/world.hpp"
#include "tests/support/game_sound.hpp"
#include "tests/support/instance_test_access.hpp"

using TestSupport::RecordedPlay;
using TestSupport::GameSoundHarness;

namespace {

// A sound table read from the given INI text, with SOUND_BUTTON,
// SOUND_BOX and SOUND_LETTER holding ids 7, 8 and 9.
struct SoundTableFixture : ::testing::Test {
    GameSoundHarness harness;
    // Member initialisers run before the constructor body, so this captures the ids before they
    // are overwritten below.
    int savedIds[3] = {SOUND_BUTTON, SOUND_BOX, SOUND_LETTER};

    SoundTableFixture()
    {
        SOUND_BUTTON = 7;
        SOUND_BOX = 8;
        SOUND_LETTER = 9;
        harness.LoadIds({7, 8, 9});
        // A fixed starting state makes the random variant picks repeat from run to run.
        gRandomState = kRandomSeed;
    }
    ~SoundTableFixture() override
    {
        // The destructor body runs before the members are destroyed, so the table goes while the
        // harness still exists.
        DestroySoundTable();
        SOUND_BUTTON = savedIds[0];
        SOUND_BOX = savedIds[1];
        SOUND_LETTER = savedIds[2];
    }
    void Load(const std::string& ini)
    {
        harness.WriteData("data/sound/sound.ini", ini);
        InitSoundTable();
    }
    const std::vector<RecordedPlay>& Played() const { return harness.sounds->plays; }
};

using SoundTable_ = SoundTableFixture;

}  // namespace

TEST_F(SoundTable_, EntriesReadWithTheirDefaults)
{
    // BUTTON sets only vol and so shows the defaults of the other keys; BOX sets every key to
    // something else.
    Load("[BUTTON]\nvol=0\n[BOX]\nvol=0.5\nmin_vol=0.1\nrad_vol=100\npan=2\nrad_pan=50\ny_param=0.25\n"
         "[NOT_A_SOUND]\n");
    ASSERT_EQ(gGameSoundTable->entries.size(), 3u);
    const SoundEntry* button = FindSound(gGameSoundTable.get(), "BUTTON");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->vol, 1.0f);  // 0 means full volume
    // The radius is kept squared, to be compared with a squared distance: the default of 400 gives
    // 160000.
    EXPECT_EQ(button->radVolSquared, 160000.0f);
    EXPECT_EQ(button->radPan, 400.0f);
    // Holds min_vol minus vol, the change in volume from the centre to the radius: 0 - 1 = -1.
    EXPECT_EQ(button->minVolDelta, -1.0f);
    EXPECT_EQ(button->soundId, 7);
    const SoundEntry* box = FindSound(gGameSoundTable.get(), "BOX");
    EXPECT_EQ(box->vol, 0.5f);
    EXPECT_FLOAT_EQ(box->minVolDelta, 0.1f - 0.5f);
    EXPECT_EQ(box->radVolSquared, 10000.0f);
    EXPECT_EQ(box->pan, 2.0f);
    EXPECT_EQ(box->radPan, 50.0f);
    EXPECT_EQ(box->yParam, 0.25f);
    EXPECT_EQ(box->soundId, 8);
    // No resource global of that name: the entry has no sound.
    EXPECT_EQ(FindSound(gGameSoundTable.get(), "NOT_A_SOUND")->soundId, -1);
    // Names match exactly.
    EXPECT_EQ(FindSound(gGameSoundTable.get(), "button"), nullptr);
    EXPECT_EQ(FindSound(gGameSoundTable.get(), "BUTTONS"), nullptr);
}

TEST_F(SoundTable_, MissingFileGivesAnEmptyTableThatPlaysNothing)
{
    InitSoundTable();
    EXPECT_TRUE(gGameSoundTable->entries.empty());
    PlaySoundByName("BUTTON");
    PlaySoundAt("BUTTON", vec2{}, 1.0f);
    // Counts requests rather than plays, so it also rules out an instance that was fetched and
    // then left unplayed.
    EXPECT_EQ(harness.sounds->instanceRequests, 0);
}

TEST_F(SoundTable_, VolumeFallsWithTheSquaredDistanceAndStopsAtTheRadius)
{
    Load("[BUTTON]\nvol=1\nmin_vol=0\nrad_vol=400\n");
    struct Case {
        float x, y;
        bool plays;
        double volume;
    };
    // Volume is vol plus the min_vol difference times squared distance over squared radius: at 200
    // that is 1 - 40000/160000 = 0.75. The radius itself still counts as inside, so 400 plays at
    // volume 0 while 401 plays nothing.
    for (const Case& c : {Case{0, 0, true, 1.0}, Case{200, 0, true, 0.75}, Case{400, 0, true, 0.0},
                          Case{0, -400, true, 0.0}, Case{401, 0, false, 0.0}}) {
        harness.sounds->plays.clear();
        PlaySoundAt("BUTTON", vec2{c.x, c.y}, 1.0f);
        // Has to be fatal, since the checks below index the first play.
        ASSERT_EQ(Played().size(), c.plays ? 1u : 0u) << c.x << "," << c.y;
        if (c.plays) {
            EXPECT_DOUBLE_EQ(Played()[0].volume, c.volume) << c.x;
            EXPECT_FALSE(Played()[0].looping);
            EXPECT_TRUE(Played()[0].autoRelease);
        }
    }
    // The volume factor scales the result.
    harness.sounds->plays.clear();
    PlaySoundAt("BUTTON", vec2{200, 0}, 0.5f);
    EXPECT_DOUBLE_EQ(Played()[0].volume, 0.375);
}

TEST_F(SoundTable_, VerticalDistanceDiscountedByYParam)
{
    // With y_param=1 the vertical part drops out altogether: a sound 10000 away in y is neither
    // cut off nor faded, although the default radius is only 400.
    Load("[BUTTON]\nvol=0.8\ny_param=1\n");
    PlaySoundAt("BUTTON", vec2{0, 10000}, 1.0f);
    ASSERT_EQ(Played().size(), 1u);
    EXPECT_FLOAT_EQ(float(Played()[0].volume), 0.8f);
}

TEST_F(SoundTable_, PanFollowsTheHorizontalOffset)
{
    // The wide volume radius keeps the offset of -800 from being cut off, so that the pan limit
    // can be seen.
    Load("[BUTTON]\npan=1\nrad_pan=400\nrad_vol=10000\n");
    struct Case {
        float x;
        int pan;
    };
    // Pan is the offset over rad_pan, times 100: 200/400 gives 50. At -800 the ratio is -2, which
    // is limited to -100.
    for (const Case& c : {Case{-800, -100}, Case{200, 50}, Case{0, 0}, Case{400, 100}, Case{-100, -25}}) {
        harness.sounds->plays.clear();
        PlaySoundAt("BUTTON", vec2{c.x, 0}, 1.0f);
        ASSERT_EQ(Played().size(), 1u);
        EXPECT_EQ(Played()[0].pan, c.pan) << c.x;
    }
    // Played without position the entry keeps its own pan scale.
    harness.sounds->plays.clear();
    PlaySoundByName("BUTTON");
    // No offset is involved here: pan=1 alone gives 100, and the volume stays at the full default.
    EXPECT_EQ(Played()[0].pan, 100);
    EXPECT_DOUBLE_EQ(Played()[0].volume, 1.0);
}

TEST_F(SoundTable_, EntryWithoutSoundNeverAsksForAnInstance)
{
    Load("[NOT_A_SOUND]\n[BUTTON]\n");
    SOUND_BUTTON = -1;  // declared in the manifest but not extracted
    // The entry takes its sound id when the table is built, so the changed global shows only after
    // building it again.
    InitSoundTable();
    PlaySoundByName("NOT_A_SOUND");
    PlaySoundAt("NOT_A_SOUND", vec2{}, 1.0f);
    PlaySoundByName("BUTTON");
    // A loop pairs an entry with the instance that is sounding; a null instance means idle.
    SoundLoop loop{FindSound(gGameSoundTable.get(), "BUTTON"), nullptr};
    StartLoopSound(loop);
    // Updating an idle loop normally starts it, so this path has to check for a missing sound as
    // well.
    UpdateLoopSound(vec2{}, loop, 1.0f);
    EXPECT_EQ(harness.sounds->instanceRequests, 0);
    EXPECT_EQ(loop.instance, nullptr);
}

TEST_F(SoundTable_, LinkToALaterSectionIsASilentVariant)
{
    // Links are numbered without gaps: link2 is absent, so link3 is not read. LETTER stands below
    // GROUP and is not in the table yet when link1 is resolved, which leaves a null link.
    Load("[BUTTON]\n[GROUP]\nlink0=BUTTON\nlink1=LETTER\nlink3=BOX\n[LETTER]\n");
    SoundEntry* group = FindSound(gGameSoundTable.get(), "GROUP");
    ASSERT_EQ(group->links.size(), 2u);  // the first missing number ends the list
    EXPECT_EQ(group->links[0], FindSound(gGameSoundTable.get(), "BUTTON"));
    EXPECT_EQ(group->links[1], nullptr);
    // GROUP names no resource global either, yet a section with links holds 0, not the -1 of an
    // unknown name without links.
    EXPECT_EQ(group->soundId, 0);
    // About half of the picks land on the silent variant.
    int played = 0;
    // With two variants about 500 of the 1000 calls should play; the bounds below leave 100 on
    // either side.
    for (int i = 0; i < 1000; ++i) {
        const size_t before = Played().size();
        PlaySoundByName("GROUP");
        played += int(Played().size() - before);
    }
    EXPECT_GT(played, 400);
    EXPECT_LT(played, 600);
    // Silent picks leave no record, so each recorded play must come from BUTTON.
    for (const RecordedPlay& play : Played())
        EXPECT_EQ(play.id, 7);
}

TEST_F(SoundTable_, VariantPickedFromTheSharedGenerator)
{
    Load("[BUTTON]\n[BOX]\n[LETTER]\n[GROUP]\nlink0=BUTTON\nlink1=BOX\nlink2=LETTER\n");
    SoundEntry* group = FindSound(gGameSoundTable.get(), "GROUP");
    for (int i = 0; i < 20; ++i) {
        // Runs the generator on a copy to predict the pick. The copy and the real state must then
        // agree, which shows that a pick costs exactly one draw.
        int32_t state = gRandomState;
        const int expected = NextRandom(state, 3);
        EXPECT_EQ(PickSoundVariant(group), group->links[size_t(expected)]);
        EXPECT_EQ(gRandomState, state);
    }
    // An entry without links is its own variant and leaves the generator.
    SoundEntry* box = FindSound(gGameSoundTable.get(), "BOX");
    const int32_t state = gRandomState;
    EXPECT_EQ(PickSoundVariant(box), box);
    EXPECT_EQ(gRandomState, state);
}

TEST_F(SoundTable_, LoopsStartOnceFollowTheOffsetAndStop)
{
    Load("[BUTTON]\nvol=1\nmin_vol=0\nrad_vol=400\npan=1\nrad_pan=400\n");
    SoundLoop loop{FindSound(gGameSoundTable.get(), "BUTTON"), nullptr};
    StopLoopSound(loop);  // idle: nothing
    StartLoopSound(loop);
    // The loop already holds an instance, so the second start must not play again; otherwise the
    // first instance would be lost without being stopped.
    StartLoopSound(loop);
    ASSERT_EQ(Played().size(), 1u);
    EXPECT_TRUE(Played()[0].looping);
    // Unlike a one-shot sound, a loop is updated and stopped through its instance later, so the
    // instance must not release itself.
    EXPECT_FALSE(Played()[0].autoRelease);
    EXPECT_DOUBLE_EQ(Played()[0].volume, 1.0);
    // A sounding loop follows the offset without playing again.
    const auto instance = harness.sounds->instances[0];
    UpdateLoopSound(vec2{200, 0}, loop, 1.0f);
    EXPECT_EQ(Played().size(), 1u);
    EXPECT_DOUBLE_EQ(instance->GetVolume(), 0.75);
    EXPECT_EQ(instance->Pan(), 50);
    // No cut-off for loops: beyond the radius the volume keeps falling.
    UpdateLoopSound(vec2{800, 0}, loop, 1.0f);
    // 1 - 640000/160000 = -3: the formula of the one-shot sounds, without their limit at the
    // radius.
    EXPECT_DOUBLE_EQ(instance->GetVolume(), -3.0);
    StopLoopSound(loop);
    // Checked through the test's own handle, because stopping clears the one in the loop.
    EXPECT_TRUE(instance->IsReleased());
    EXPECT_EQ(loop.instance, nullptr);
    // An idle loop restarts at the offset.
    UpdateLoopSound(vec2{-200, 0}, loop, 1.0f);
    ASSERT_EQ(Played().size(), 2u);
    EXPECT_EQ(Played()[1].pan, -50);
    EXPECT_TRUE(Played()[1].looping);
}

TEST_F(SoundTable_, NothingPlaysWithoutASoundManager)
{
    Load("[BUTTON]\n");
    // Taken away only after the table is loaded, so the entry is an ordinary one and the absent
    // manager is the sole reason for silence.
    harness.app.soundManager = nullptr;
    PlaySoundByName("BUTTON");
    SoundLoop loop{FindSound(gGameSoundTable.get(), "BUTTON"), nullptr};
    StartLoopSound(loop);
    EXPECT_EQ(loop.instance, nullptr);
    harness.app.soundManager = harness.sounds;
    EXPECT_EQ(harness.sounds->instanceRequests, 0);
}

TEST_F(SoundTable_, AmbientSoundPlaysOnThePlayScreensClock)
{
    Load("[BUTTON]\n");
    // The [none] section has no keys, so its ambient sound ends up with an empty name and must
    // stay silent.
    harness.WriteData("data/objects/test.ini", "[wind]\nname=BUTTON\nperiod=100\noffset=20\n[none]\n");
    AmbientSound ambient;
    LoadAmbientSound(ambient, "wind", "data\\objects\\test.ini");
    EXPECT_EQ(ambient.name, "BUTTON");
    EXPECT_EQ(ambient.period, 100);
    EXPECT_EQ(ambient.offset, 20);
    AmbientSound none;
    LoadAmbientSound(none, "none", "data\\objects\\test.ini");
    EXPECT_TRUE(none.name.empty());

    cContext play;
    // Without a play screen nothing plays.
    UpdateAmbientSound(ambient);
    EXPECT_TRUE(Played().empty());
    // Ambient sounds take their time from this global, so the local context has to be installed
    // before the clock matters.
    gPlayScreen = &play;
    std::vector<uint32_t> playedAt;
    // The clock moves in steps of 10 up to and including 400, so a fourth play, due at 480, falls
    // outside.
    for (; play.GetPlayTimeMs() <= 400; play.AddPlayTime(10)) {
        const size_t before = Played().size();
        UpdateAmbientSound(ambient);
        UpdateAmbientSound(none);
        if (Played().size() > before)
            playedAt.push_back(play.GetPlayTimeMs());
    }
    // The context is a local, and the global must not keep pointing at it once the test ends.
    gPlayScreen = nullptr;
    // The offset is added to each wait and does not merely shift the first play: 100 + 20 = 120
    // between plays.
    EXPECT_EQ(playedAt, (std::vector<uint32_t>{120, 240, 360}));
    EXPECT_EQ(ambient.last, 360u);
}

TEST_F(SoundTable_, ObjectSoundsArePlacedRelativeToTheViewCentre)
{
    Load("[BUTTON]\nvol=1\nmin_vol=0\nrad_vol=400\npan=1\nrad_pan=400\n");
    cWorld world;
    world.PlaceViewCenter(1000, 50);
    cInstance object;
    InstanceFields(object).world = &world;
    // x and y are the top-left corner: 1190 + 20/2 = 1200 and 40 + 20/2 = 50. Less the view centre
    // (1000, 50) the offset is (200, 0), hence volume 0.75 and pan 50.
    InstanceFields(object).x = 1190;
    InstanceFields(object).y = 40;
    InstanceFields(object).width = 20;
    InstanceFields(object).height = 20;  // centre (1200, 50)
    PlayObjectSound(&object, "BUTTON", 1.0f);
    ASSERT_EQ(Played().size(), 1u);
    EXPECT_DOUBLE_EQ(Played()[0].volume, 0.75);
    EXPECT_EQ(Played()[0].pan, 50);

    SoundLoop loop{FindSound(gGameSoundTable.get(), "BUTTON"), nullptr};
    PlayObjectLoopSound(&object, loop, 1.0f);
    ASSERT_EQ(Played().size(), 2u);
    InstanceFields(object).x = 790;  // centre 200 to the left
    UpdateObjectLoopSound(&object, loop, 1.0f);
    // Instance 0 belongs to the one-shot play above, so the loop owns number 1. The new centre is
    // 790 + 10 = 800, an offset of -200.
    EXPECT_EQ(harness.sounds->instances[1]->Pan(), -50);

    // An ambient sound of an object plays at its centre.
    cContext play;
    gPlayScreen = &play;
    play.AddPlayTime(1000);
    // The last play is at 0 and the clock stands at 1000, so the wait of 100 is over and the first
    // update plays.
    AmbientSound ambient{"BUTTON", 100, 0, 0};
    UpdateObjectAmbientSound(ambient, &object);
    gPlayScreen = nullptr;
    ASSERT_EQ(Played().size(), 3u);
    EXPECT_EQ(Played()[2].pan, -50);
    EXPECT_FALSE(Played()[2].looping);
}

TEST_F(SoundTable_, CutOrCorruptedFilesLoadWithoutHarm)
{
    // link2 points at a section further down, so even the undamaged text produces a null link.
    const std::string good = "[BUTTON]\r\nvol=0.5\r\nmin_vol=0.1\r\nrad_vol=300\r\n[BOX]\r\npan=1\r\n"
                             "[GROUP]\r\nlink0=BUTTON\r\nlink1=BOX\r\nlink2=LATER\r\n[LATER]\r\ny_param=2\r\n";
    auto check = [this](const std::string& text) {
        // The INI reader keeps files it has read, so without this the new text at the same path
        // could be ignored.
        IniReleaseCache();
        Load(text);
        // A link must be null or point at an entry of this same table; anything else would be
        // followed as a stray pointer when played.
        for (const auto& entry : gGameSoundTable->entries) {
            for (const SoundEntry* link : entry->links) {
                bool inTable = link == nullptr;
                for (const auto& other : gGameSoundTable->entries)
                    inTable = inTable || other.get() == link;
                EXPECT_TRUE(inTable) << entry->name;
            }
            // Nothing is expected of the result: the calls only have to survive whatever values
            // the damaged text produced.
            PlaySoundAt(entry->name, vec2{100, 100}, 1.0f);
            PlaySoundByName(entry->name);
        }
    };
    // Runs from the empty text to the complete one, both included.
    for (size_t cut = 0; cut <= good.size(); ++cut)
        check(good.substr(0, cut));
    for (size_t at = 0; at < good.size(); ++at) {
        // A NUL, the characters that structure an INI file, and a byte that is negative where char
        // is signed.
        for (char bad : {'\0', '[', ']', '=', '\n', '\xff'}) {
            std::string text = good;
            text[at] = bad;
            check(text);
        }
    }
}
