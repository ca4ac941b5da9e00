// A small level built in the test on the generated data: a floor, the
// stand-in hero and whatever enemies or traps the test places, each with its
// map properties; the view follows the hero.
#pragma once

#include <vector>

#include "game/effects/particle_system.hpp"
#include "tests/game/objects/objects_level_fixture.hpp"
#include "tests/support/particle_test_access.hpp"

namespace ObjectsTest {

struct EnemyLevel : LevelFixture {
    static constexpr float kFloorY = 500.0f;
    int32_t player = 0;

    EnemyLevel()
    {
        map.width = 6000;
        map.height = 2000;
        player = MapWriter::AddLayer(map, "player");
        MapWriter::AddObject(map, Proto(kTypeHero), player, 0, kFloorY, 20, 40);
        map.segments.push_back({-3000.0f, kFloorY, 3000.0f, kFloorY, 0, 1, 0});
    }
    // An updated proto of the type touched by its whole box.
    uint16_t Proto(int16_t type, std::vector<MapWriter::Property> extra = {})
    {
        std::vector<MapWriter::Property> properties{MapWriter::Byte(PROP_DYNAMIC, 1),
                                                    MapWriter::Byte(PROP_UPDATED, 1),
                                                    MapWriter::Byte(PROP_CONTACT_SHAPE, 1)};
        properties.insert(properties.end(), extra.begin(), extra.end());
        return MapWriter::AddProto(map, type, properties);
    }
    // Places an object; returns its number.
    uint16_t Add(int16_t type, float x, float y, float w, float h, std::vector<MapWriter::Property> properties,
                 std::vector<MapWriter::Property> protoExtra = {})
    {
        return MapWriter::AddObject(map, Proto(type, protoExtra), player, x, y, w, h, properties);
    }
    // Loads the map with the hero's feet at the point; the first tick
    // activates what is in view.
    void Start(float heroX = 0.0f, float heroY = kFloorY)
    {
        Load();
        ASSERT_NE(Hero(), nullptr);
        context.GetCamera().SetSnap(true);
        Tick();
        Hero()->MoveTo(heroX, heroY);
        Tick();
    }
    // Emitters started in the last tick.
    int FreshEmitters()
    {
        auto* system = dynamic_cast<cParticleSystem*>(context.GetWorld()->GetParticles());
        int fresh = 0;
        for (int i = 0; system != nullptr && i < ParticleTestAccess::EmitterCount(*system); ++i)
            fresh += ParticleTestAccess::Emitters(*system)[i].IsActive() && ParticleTestAccess::Emitters(*system)[i].Elapsed() == 10;
        return fresh;
    }
};

}  // namespace ObjectsTest
