// Level objects on the hero's test level with the real hero: a map to add
// objects to (the hero collides with its whole box), loading it and ticking
// through the hero's spawn, objects by number, parking the hero on the
// floor, and ticks with the view held on one point.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/game/hero/hero_fixture.hpp"
#include "tests/support/instance_test_access.hpp"

namespace ObjectsTest {

struct HeroMapLevel {
    HeroTest::HeroLevel level;
    TestSupport::TestContext& context = level.harness.context;
    MapWriter::Map map = MapWriter::MakeHeroTestLevel();
    vec2 view{0, 100};

    HeroMapLevel()
    {
        for (MapWriter::Proto& proto : map.protos)
            if (proto.type == kTypeHero)
                proto.properties.push_back(MapWriter::Byte(PROP_CONTACT_SHAPE, 1));
    }
    // A proto of an updated object of the type that collides with its box.
    uint16_t Body(int16_t type, std::vector<MapWriter::Property> extra = {})
    {
        extra.push_back(MapWriter::Byte(PROP_DYNAMIC, 1));
        extra.push_back(MapWriter::Byte(PROP_UPDATED, 1));
        extra.push_back(MapWriter::Byte(PROP_CONTACT_SHAPE, 1));
        return MapWriter::AddProto(map, type, extra);
    }
    // An object in the layer "player"; returns its number.
    uint16_t Put(uint16_t proto, float x, float y, float w, float h, std::vector<MapWriter::Property> props = {})
    {
        return MapWriter::AddObject(map, proto, 1, x, y, w, h, props);
    }
    void Load()
    {
        level.Load(map);
        level.SkipSpawn();
    }
    // The n-th object (1-based, in map order) as a T, or null.
    template <typename T>
    T* Object(uint16_t number)
    {
        return dynamic_cast<T*>(level.harness.World().GetObjectList().At<cInstance>(number - 1u));
    }
    // Parks the hero still on the floor at x.
    void ParkHero(float x)
    {
        InstanceFields(level.hero).x = x;
        InstanceFields(level.hero).y = 196;
        level.hero->velocity = vec2{0, 0};
    }
    // Ticks with the view held on `view`.
    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            level.harness.MoveView(view.x, view.y);
            level.harness.Tick();
        }
    }
};

}  // namespace ObjectsTest
