// Helper of the decor object tests: a small level (world, one layer, a
// particle system) to place objects in, and a property setter that moves a
// binary value through an object's Transfer as the map reader does.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/effects/builtin_presets.hpp"
#include "game/effects/particle_system.hpp"
#include "game/world/layer.hpp"
#include "game/world/math_helpers.hpp"
#include "game/world/transfer.hpp"
#include "game/world/world.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/layer_test_access.hpp"
#include "tests/support/world_test_access.hpp"

namespace DecorTest {

// Reads one binary property value into the object; true when it owned it.
template <typename T>
bool SetProperty(cTransfer& object, uint16_t id, T value)
{
    cTransferBuffer buffer;
    buffer.growable = 1;
    BufferAppend(&buffer, &value, int32_t(sizeof value), false);
    buffer.position = 0;
    const bool owned = object.Transfer(id, true, false, &buffer, 0);
    const bool consumed = buffer.position == int32_t(sizeof value);
    BufferRelease(&buffer);
    EXPECT_TRUE(!owned || consumed) << "property " << id << " read " << buffer.position << " bytes";
    return owned;
}

// Two stand-in presets in slots of the built-in table while a test runs.
struct BuiltinPresetPair {
    cParticlePreset first, second;
    int slots[2];
    cParticlePreset* saved[2];
    BuiltinPresetPair(int slotA, int slotB) : slots{slotA, slotB}
    {
        saved[0] = gBuiltinParticlePresets[slotA];
        saved[1] = gBuiltinParticlePresets[slotB];
        gBuiltinParticlePresets[slotA] = &first;
        gBuiltinParticlePresets[slotB] = &second;
    }
    ~BuiltinPresetPair()
    {
        gBuiltinParticlePresets[slots[0]] = saved[0];
        gBuiltinParticlePresets[slots[1]] = saved[1];
    }
    BuiltinPresetPair(const BuiltinPresetPair&) = delete;
    BuiltinPresetPair& operator=(const BuiltinPresetPair&) = delete;
};

// A world of 4000 x 2000 with an 800 x 600 view centred on the origin, one
// layer and a particle system; the view globals match the view.
// The world's particle system, made and installed in it.
inline cParticleSystem& InstallParticleSystem(cWorld& world)
{
    auto system = std::make_unique<cParticleSystem>();
    system->Init(250, 5000);
    cParticleSystem& installed = *system;
    WorldTestAccess::Particles(world) = std::move(system);
    return installed;
}

struct Level {
    cWorld world;
    cParticleSystem& particles = InstallParticleSystem(world);
    cLayer layer;

    Level()
    {
        BuildSinCosTables();
        gRandomState = kRandomSeed;
        world.SetLevelSize(4000, 2000);
        world.PlaceViewCenter(0, 0);
        layer.Setup(&world, nullptr);
        std::strcpy(LayerTestAccess::Name(layer), "player");
        gViewCenterX = gViewCenterY = 0;
        gViewOriginX = gViewOriginY = 0;
        gViewWidth = 800;
        gViewHeight = 600;
        gViewHalfWidth = 400;
        gViewHalfHeight = 300;
    }

    // Sets the object up in this level's layer with a rectangle.
    void Place(cInstance& object, float x, float y, float w, float h, cProto* proto = nullptr)
    {
        object.Setup(&world, proto);
        InstanceFields(object).layer = &layer;
        InstanceFields(object).x = x;
        InstanceFields(object).y = y;
        InstanceFields(object).width = w;
        InstanceFields(object).height = h;
    }
};

}  // namespace DecorTest
