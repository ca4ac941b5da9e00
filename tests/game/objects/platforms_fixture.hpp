// The platforms on the hero's test level: the game's own hero, the sound
// table of the generated data with the platforms' sounds recorded by name,
// and helpers that add protos and objects to the level before it loads.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/world/folder.hpp"
#include "game/world/res_ids.hpp"
#include "game/world/world.hpp"
#include "tests/support/game_test_app.hpp"
#include "tests/game/hero/hero_fixture.hpp"
#include "tests/support/fake_sound_manager.hpp"

namespace PlatformsTest {

// The application with a recording sound manager; the platforms' sound
// ids are given numbers of their own while it lives (the sound table takes
// them when it is read, so it must exist before the level).
struct PlatformSounds {
    struct Slot {
        int* global;
        const char* name;
    };
    static constexpr int kFirstId = 60;
    static constexpr int kCount = 12;
    const Slot slots[kCount] = {{&SOUND_ELEVATOR_START, "ELEVATOR_START"}, {&SOUND_ELEVATOR_FINISH, "ELEVATOR_FINISH"},
                           {&SOUND_PLATE_START, "PLATE_START"},       {&SOUND_PLATE_FINISH, "PLATE_FINISH"},
                           {&SOUND_BREAK_SURFACE, "BREAK_SURFACE"},   {&SOUND_DESTROY_SURFACE, "DESTROY_SURFACE"},
                           {&SOUND_SHAKE_PLATE, "SHAKE_PLATE"},       {&SOUND_FALL_PLATE, "FALL_PLATE"},
                           {&SOUND_JUMPAD_1, "JUMPAD_1"},             {&SOUND_JUMPAD_4_SPHERE, "JUMPAD_4_SPHERE"},
                           {&SOUND_JUMPAD_EXPLODE, "JUMPAD_EXPLODE"}, {&SOUND_JUMPAD_5_ROTATE, "JUMPAD_5_ROTATE"}};
    int saved[kCount] = {};
    TestSupport::TempDir appFolder;
    TestSupport::GameTestApp app{appFolder};
    TestSupport::FakeSoundManager* sounds = new TestSupport::FakeSoundManager();

    PlatformSounds()
    {
        app.soundManager = sounds;  // the application deletes it
        for (int i = 0; i < kCount; ++i) {
            saved[i] = *slots[i].global;
            *slots[i].global = kFirstId + i;
            sounds->loaded[kFirstId + i] = slots[i].name;
        }
    }
    ~PlatformSounds()
    {
        for (int i = 0; i < kCount; ++i)
            *slots[i].global = saved[i];
    }
    PlatformSounds(const PlatformSounds&) = delete;
    PlatformSounds& operator=(const PlatformSounds&) = delete;

    // The names played so far, in order.
    std::vector<std::string> Played() const
    {
        std::vector<std::string> names;
        for (const TestSupport::RecordedPlay& play : sounds->plays)
            names.push_back(play.id >= kFirstId && play.id < kFirstId + kCount ? slots[play.id - kFirstId].name : "?");
        return names;
    }
};

// The hero's level with platforms added before loading.
struct PlatformLevel {
    PlatformSounds sound;
    HeroTest::HeroLevel level;
    MapWriter::HeroLevelLayout layout;
    MapWriter::Map map;
    int32_t player = 1;

    explicit PlatformLevel(const MapWriter::HeroLevelLayout& l = {}) : level(l), layout(l)
    {
        map = MapWriter::MakeHeroTestLevel(layout);
    }
    // A proto of the type that the world updates, with more flags.
    uint16_t Proto(int16_t type, std::vector<MapWriter::Property> extra = {})
    {
        std::vector<MapWriter::Property> properties{MapWriter::Byte(PROP_DYNAMIC, 1),
                                                    MapWriter::Byte(PROP_UPDATED, 1)};
        properties.insert(properties.end(), extra.begin(), extra.end());
        return MapWriter::AddProto(map, type, properties);
    }
    uint16_t Folder() { return MapWriter::AddObject(map, MapWriter::AddProto(map, kTypeFolder), -1, 0, 0, 0, 0); }
    uint16_t Add(uint16_t proto, float x, float y, float w, float h, std::vector<MapWriter::Property> properties = {},
                 uint16_t folder = 0)
    {
        const uint16_t number = MapWriter::AddObject(map, proto, player, x, y, w, h, properties);
        map.objects.back().header.parent = int16_t(folder);
        return number;
    }
    // Switchable terrain on the rectangle's four edges.
    void AddEdges(float left, float top, float w, float h)
    {
        const uint8_t flags = SEGMENT_SOLID | SEGMENT_SWITCHABLE;
        const float right = left + w, bottom = top + h;
        map.segments.push_back({left, top, right, top, 50, flags, 0});
        map.segments.push_back({right, top, right, bottom, 51, flags, 0});
        map.segments.push_back({right, bottom, left, bottom, 52, flags, 0});
        map.segments.push_back({left, bottom, left, top, 53, flags, 0});
    }
    void Load() { level.Load(map); }
    void Tick(int count = 1) { level.Tick(count); }
    // Ticks with the view held where it is (a thrown hero would take it
    // along, and the objects left behind out of their range).
    void TickHeld(int count = 1) { level.harness.Tick(count); }
    cWorld& World() { return level.harness.World(); }
    cHero& Hero() { return *level.hero; }
    // The n-th object of the map (1-based).
    template <typename T>
    T* Object(uint16_t number)
    {
        return dynamic_cast<T*>(World().GetObjectList().At<cInstance>(number - 1u));
    }
    // The terrain segment with the tag.
    const cCollisionSegment* Segment(int32_t tag)
    {
        const cCollisionGrid& grid = World().GetCollisionGrid();
        for (const cCollisionSegment& s : grid.Segments())
            if (s.tag == tag)
                return &s;
        return nullptr;
    }
};

}  // namespace PlatformsTest
