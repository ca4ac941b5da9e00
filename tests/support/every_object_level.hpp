// A level holding one object of every level-object class and the hero, and
// an image loader that gives every picture a size but no pixels: enough for
// the sprite maths of the objects while they play and draw. Header-only, for
// the tests and the fuzz targets alike.
#pragma once

#include "framework/graphics/image.hpp"
#include "game/hero/hero_controls.hpp"
#include "game/objects/level_objects.hpp"
#include "game/world/context.hpp"
#include "game/world/world.hpp"
#include "platform/system/clock.hpp"
#include "tools/mapwriter/sample_level.hpp"

namespace TestSupport {

// The image cache's loader: a 32 x 32 image without pixels for every name.
inline Orvo::Image* SizedImageLoader(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    auto* image = new Orvo::Image();
    image->width = 32;
    image->height = 32;
    image->celRows = 1;
    return image;
}

// Whether the kind's row makes a class of the level objects (not a plain
// sprite, nor one of the world's own layers, folders and lights).
inline bool IsLevelObjectClass(const ObjectKindRow& row)
{
    return row.create != nullptr && row.type != kTypeLayer && row.type != kTypeOmni && row.type != kTypeFolder;
}
inline size_t LevelObjectClassCount()
{
    size_t count = 0;
    for (size_t i = 0; i < kObjectKindCount; ++i)
        count += IsLevelObjectClass(kObjectKinds[i]) ? 1 : 0;
    return count;
}

// The sample level with the hero at the left of its floor and one object of
// every class of the level-object table in a row beside it (player layer).
inline MapWriter::Map MakeEveryObjectLevel()
{
    MapWriter::SampleLevelOptions options;
    options.sprites = 3;
    MapWriter::Map map = MapWriter::MakeSampleLevel(options);
    MapWriter::AddObject(map, MapWriter::AddProto(map, kTypeHero), 1, -300, float(options.floorY - 64), 48, 64);
    float x = -200;
    for (size_t i = 0; i < kObjectKindCount; ++i) {
        if (!IsLevelObjectClass(kObjectKinds[i]) || kObjectKinds[i].type == kTypeHero)
            continue;
        MapWriter::AddObject(map, MapWriter::AddProto(map, kObjectKinds[i].type), 1, x, float(options.floorY - 48),
                             48, 48);
        x += 60;
    }
    return map;
}

// Plays ticks of the context's level as the play screen does (the clocks
// advance 10 ms a tick) with the hero running right and jumping every 30
// ticks; the world is drawn every drawEvery ticks into gCurrentGraphics.
inline void PlayRunningAndJumping(cContext& context, int ticks, int drawEvery)
{
    for (int tick = 0; tick < ticks; ++tick) {
        Platform::AdvanceVirtualClock(10);
        context.AddPlayTime(10);
        const uint32_t time = context.GetPlayTimeMs();
        if (tick == 0)
            context.SetHeroControl(CONTROL_RIGHT, true, time);
        if (tick % 30 == 0)
            context.SetHeroControl(CONTROL_JUMP_KEY, true, time);
        if (tick % 30 == 5)
            context.SetHeroControl(CONTROL_JUMP_KEY, false, time);
        context.UpdateLevel();
        if (tick % drawEvery == 0 && context.GetWorld() != nullptr)
            DrawWorld(0, 0, context.GetWorld());
    }
}

}  // namespace TestSupport
