/*
 * Checks the table that ties resource names, ids and globals together, then the two extraction
 * functions that fill those globals from a loaded manager. The globals are shared by the whole
 * process, so the extraction tests call ResetGlobals before and after their work; a value left
 * behind could hide a fetch that never happened. LoadedManifest supplies the manager and can leave
 * names out, which makes a fetch fail at a known point in the order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "framework/app/resource_manager.hpp"
#include "game/world/res_ids.hpp"
#include "tests/support/fake_sound_manager.hpp"
#include "tests/support/temp_dir.hpp"

using Orvo::ResourceManager;
using TestSupport::FakeSoundManager;
using TestSupport::TempDir;

namespace {

// Sets every resource global back to its starting value.
void ResetGlobals()
{
    // The slots are untyped pointers, so the id alone decides the cast: below
    // kFirstSoundResourceId a slot points at a font pointer, from there on at an int. Null and -1
    // are the respective "nothing loaded" values.
    for (int id = 0; id < kResourceIdCount; ++id) {
        if (id < kFirstSoundResourceId)
            *static_cast<Orvo::Font**>(gResourceSlots[id]) = nullptr;
        else
            *static_cast<int*>(gResourceSlots[id]) = -1;
    }
}

// A manager with one group "G" holding the named resources (sounds through
// a fake sound manager, fonts as system fonts), loaded.
struct LoadedManifest {
    TempDir dir;
    FakeSoundManager sounds;
    Orvo::ResourceLoadHost host;
    // Declared last, so it is destroyed first, while the host and sound manager it was given still
    // exist.
    ResourceManager manager{nullptr};

    explicit LoadedManifest(const std::set<std::string>& skip)
    {
        std::string body = "<ResourceManifest><Resources id=\"G\">";
        for (int id = 0; id < kResourceIdCount; ++id) {
            std::string name = GetResourceNameById(id);
            if (skip.count(name))
                continue;
            // The size differs per font, from 8 for id 0 to 15 for id 7.
            if (id < kFirstSoundResourceId)
                body += "<Font id=\"" + name + "\" path=\"!sys:Sans\" size=\"" + std::to_string(8 + id) + "\"/>";
            else
                body += "<Sound id=\"" + name + "\" path=\"sound/" + name + "\"/>";
        }
        body += "</Resources></ResourceManifest>";
        dir.Write("data.xml", body);
        host.soundManager = &sounds;
        // The host has to be in place before LoadGroup, which needs its sound manager for the
        // Sound entries.
        manager.SetLoadHost(&host);
        // A constructor cannot use the ASSERT forms, because they return from the function; a
        // failed load is reported and the test goes on.
        EXPECT_TRUE(manager.LoadManifest(dir.File("data.xml"))) << manager.GetFailureText();
        EXPECT_TRUE(manager.LoadGroup("G")) << manager.GetFailureText();
    }
};

}  // namespace

TEST(ResourceIds, NamesAndIds)
{
    struct Case {
        const char* name;
        int id;
    };
    // 143 is one past the last id and stands for "not found". A different case, a trailing space
    // or an empty name is enough to miss.
    for (const Case& c : {Case{"FONT_GENERAL", 0}, Case{"FONT_STORY", 7}, Case{"SOUND_BUTTON", 8},
                          Case{"SOUND_BAREL_DESTROY", 86}, Case{"SOUND_TUTORIAL_SPEECH4", 142},
                          Case{"sound_button", 143}, Case{"SOUND_BUTTON ", 143}, Case{"", 143}}) {
        EXPECT_EQ(GetResourceIdByName(c.name), c.id) << c.name;
        if (c.id < 143) {
            EXPECT_STREQ(GetResourceNameById(c.id), c.name);
        }
    }
    EXPECT_EQ(GetResourceIdByName(nullptr), 143);
    for (int id : {143, -1, 1000})
        EXPECT_STREQ(GetResourceNameById(id), "") << id;
    // The round trip also proves the names unique: two ids sharing one name would both resolve to
    // the same id.
    for (int id = 0; id < 143; ++id)
        EXPECT_EQ(GetResourceIdByName(GetResourceNameById(id)), id);
}

TEST(ResourceIds, SlotsPointAtDistinctGlobalsNamedLikeTheirIds)
{
    // The slot array has one entry more than there are resources, and that last one is null.
    EXPECT_EQ(gResourceSlots[143], nullptr);
    std::set<void*> seen;
    for (int id = 0; id < 143; ++id) {
        ASSERT_NE(gResourceSlots[id], nullptr) << id;
        // insert reports false for a pointer seen before, so two ids sharing one global fail here.
        EXPECT_TRUE(seen.insert(gResourceSlots[id]).second) << id;
    }
    EXPECT_EQ(gResourceSlots[FONT_STAT_LIGHT_ID], &FONT_STAT_LIGHT);
    EXPECT_EQ(gResourceSlots[SOUND_BUTTON_ID], &SOUND_BUTTON);
    EXPECT_EQ(gResourceSlots[GetResourceIdByName("SOUND_TUTORIAL_SPEECH4")], &SOUND_TUTORIAL_SPEECH4);
}

TEST(ResourceIds, ExtractionFillsEveryGlobal)
{
    ResetGlobals();
    LoadedManifest m({});
    ASSERT_TRUE(ExtractFontResources(&m.manager));
    ASSERT_TRUE(ExtractSoundResources(&m.manager));
    std::set<int> ids;
    for (int id = kFirstSoundResourceId; id < kResourceIdCount; ++id) {
        int value = *static_cast<int*>(gResourceSlots[id]);
        EXPECT_EQ(value, m.manager.RequireSound(GetResourceNameById(id)));
        ids.insert(value);
    }
    // 143 ids less the 8 fonts leave 135 sounds, and each must have received a sound id of its
    // own.
    EXPECT_EQ(ids.size(), 135u);
    EXPECT_EQ(FONT_GENERAL, m.manager.RequireFont("FONT_GENERAL"));
    EXPECT_EQ(FONT_STORY, m.manager.RequireFont("FONT_STORY"));
    ResetGlobals();
}

TEST(ResourceIds, MissingSoundStopsExtractionInNameOrder)
{
    ResetGlobals();
    SOUND_WIN_FLAG = 77;  // fetched late: keeps its old value
    LoadedManifest m({"SOUND_BAREL_DESTROY"});
    EXPECT_FALSE(ExtractSoundResources(&m.manager));
    for (const char* name : {"SOUND_ACID_CHARGE", "SOUND_ACID_LAND", "SOUND_ARCHER_FIRE", "SOUND_ARCHER_STUN"})
        EXPECT_EQ(*static_cast<int*>(gResourceSlots[GetResourceIdByName(name)]), m.manager.RequireSound(name))
            << name;
    // The missing sound and everything after it: no valid id.
    EXPECT_EQ(SOUND_BAREL_DESTROY, -1);
    // After the reset these would read -1 whether they were skipped or overwritten with -1. Only
    // the 77 in SOUND_WIN_FLAG proves that later globals are left untouched.
    EXPECT_EQ(SOUND_BAREL_MOVE, -1);
    EXPECT_EQ(SOUND_BUTTON, -1);
    EXPECT_EQ(SOUND_WIN_FLAG, 77);
    ResetGlobals();
}

TEST(ResourceIds, MissingFontStopsExtractionInFetchOrder)
{
    ResetGlobals();
    LoadedManifest m({"FONT_STORY"});
    EXPECT_FALSE(ExtractFontResources(&m.manager));
    // Fetched before FONT_STORY: general, message, stage, stage name, the
    // two stat fonts. FONT_TUTORIAL comes after it.
    for (const char* name : {"FONT_GENERAL", "FONT_MESSAGE", "FONT_STAGE", "FONT_STAGE_NAME", "FONT_STAT_DARK",
                             "FONT_STAT_LIGHT"})
        EXPECT_EQ(*static_cast<Orvo::Font**>(gResourceSlots[GetResourceIdByName(name)]),
                  m.manager.RequireFont(name))
            << name;
    EXPECT_EQ(FONT_STORY, nullptr);
    EXPECT_EQ(FONT_TUTORIAL, nullptr);
    ResetGlobals();
}
