#include "tools/datagen/levels/composed_levels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "game/hero/hero.hpp"
#include "game/objects/warrior.hpp"
#include "game/world/map_types.hpp"
#include "tools/datagen/content/level_objects_data.hpp"
#include "tools/datagen/content/stage_scenery.hpp"
#include "tools/datagen/content/warrior_data.hpp"
#include "tools/datagen/levels/level_files.hpp"
#include "tools/datagen/levels/hazard_level.hpp"
#include "tools/datagen/levels/objects_level.hpp"
#include "tools/datagen/levels/stage_end_levels.hpp"
#include "tools/datagen/levels/stage_levels.hpp"
#include "tools/mapwriter/map_pieces.hpp"
#include "tools/mapwriter/stair_chain.hpp"

namespace DataGen {

namespace {

using namespace MapWriter;

constexpr float kFloorY = 400;

enum PieceKind { PIECE_BEASTS, PIECE_PAD, PIECE_LADDER, PIECE_HAZARDS, PIECE_RIDERS };
// The kinds each stage (from the second) chooses from.
constexpr int kKindsOfStage[kStageCount] = {0, 4, 5, 5, 5};

// A small generator of its own, so that every build makes the same levels.
struct Seeded {
    uint32_t state;
    uint32_t Next(uint32_t below)
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    }
};

int BeastCount(int hardness) { return std::min(3, 1 + hardness / 2); }

// How much of the floor a piece takes.
float PieceWidth(PieceKind kind, int hardness)
{
    switch (kind) {
    case PIECE_BEASTS: return float(BeastCount(hardness)) * 850.0f + 100.0f;
    case PIECE_PAD: return 800;
    case PIECE_LADDER: return 900;
    case PIECE_HAZARDS: return 2100;
    case PIECE_RIDERS: return 1400;
    }
    return 0;
}

struct Composer {
    Map& map;
    int32_t player;
    float floorY;
    int hardness;  // 1 for the second stage, up to 4
    Seeded& random;
    uint16_t coins = 0, stars = 0;

    void Coins(const std::vector<std::array<float, 2>>& points)
    {
        AddPickups(map, player, 0, points, coins);
        coins = uint16_t(coins + points.size());
    }
    void Star(float x, float y) { AddPickups(map, player, kLuckyStar, {{x, y}}, stars++); }

    void Place(PieceKind kind, float left)
    {
        switch (kind) {
        case PIECE_BEASTS: Beasts(left); break;
        case PIECE_PAD: AddPadLedge(map, player, left + 150.0f, floorY, stars++); break;
        case PIECE_LADDER: Ladder(left); break;
        case PIECE_HAZARDS: Hazards(left); break;
        case PIECE_RIDERS: Riders(left); break;
        }
    }

    // Beasts of seeded kinds, each under a plank with coins on it.
    void Beasts(float left)
    {
        static constexpr uint8_t kBeastKinds[] = {1, 2, 4, 5, 6, 7, 8};
        const auto patrol = int16_t(std::min(200, 100 + 30 * hardness));
        const auto idle = uint32_t(1700 - 200 * hardness);
        for (int i = 0; i < BeastCount(hardness); ++i) {
            const float x = left + 300.0f + 850.0f * float(i);
            AddWarrior(map, player, kBeastKinds[random.Next(7)], x, floorY, patrol, idle);
            map.segments.push_back({x - 140.0f, floorY - 130.0f, x + 240.0f, floorY - 130.0f, 0, 0, 0});
            Coins(Row(x - 60.0f, 80, 4, floorY - 170.0f));
        }
    }

    // A ladder from the floor up to a ledge of coins (of a seeded height),
    // a rope hanging out of reach over the path and a box over the hero's
    // head.
    void Ladder(float left)
    {
        const float x = left + 200.0f, top = floorY - 220.0f - 20.0f * float(random.Next(4));
        StairChain ladder;
        ladder.isStatic = ladder.swinging = true;
        ladder.image = kLadderImage;
        const int rungs = 9;
        ladder.linkSize = (floorY - 10.0f - top) / float(rungs - 1);
        for (int i = 0; i < rungs; ++i)
            ladder.points.push_back({x, top + ladder.linkSize * float(i)});
        AddStairChain(map, player, ladder);
        map.segments.push_back({x + 20.0f, top, x + 420.0f, top, 0, 0, 0});
        Coins(Row(x + 60.0f, 80, 4, top - 40.0f));
        StairChain rope;
        rope.swinging = true;
        rope.image = kRopeImage;
        for (int i = 0; i < 5; ++i)
            rope.points.push_back({left + 650.0f, floorY - 520.0f + 30.0f * float(i)});
        AddStairChain(map, player, rope);
        AddBoxes(map, player, {{left + 700.0f, floorY - 130.0f}});
    }

    // The hazards' level without its hero, its dog and its terrain: the
    // mine, the crushers, the spikes, the spark jet and the archer.
    void Hazards(float left)
    {
        const HazardLevelLayout layout;
        Map piece = MakeHazardLevel(layout);
        piece.segments.clear();
        const auto dog = Byte(PROP_WARRIOR_KIND, 0);
        std::erase_if(piece.objects, [&](const Object& object) {
            const int16_t type = piece.protos[object.proto].type;
            const auto isDog = [&](const Property& p) { return p.id == dog.id && p.value == dog.value; };
            return type == kTypeHero ||
                   (type == kTypeWarrior && std::any_of(object.properties.begin(), object.properties.end(), isDog));
        });
        PieceOptions options;
        options.dx = left + 1100.0f;
        options.dy = floorY - layout.floorY;
        AppendPiece(map, piece, options);
        Coins(Row(left + 1850.0f, 60, 3, floorY - 40.0f));
    }

    // Riders crossing the view with their bombs, one after the other.
    void Riders(float left)
    {
        AddRider(map, player, 1, left + 200.0f, floorY - 330.0f, 1, 2500);
        AddRider(map, player, uint8_t(2 + random.Next(2)), left + 900.0f, floorY - 300.0f, -1, 3000);
        Coins(Row(left + 300.0f, 120, 8, floorY - 40.0f));
    }
};

}  // namespace

MapWriter::Map ComposeLevel(int stage, int level)
{
    Seeded random{uint32_t(stage * 7919 + level * 104729 + 17)};
    const int hardness = std::clamp(stage, 1, 4);
    // Two pieces in the second stage, three in the third and up to four in
    // the last two.
    const int count = 2 + (hardness >= 2 ? 1 : 0) + (hardness >= 3 && level % 2 == 1 ? 1 : 0);
    std::vector<PieceKind> pieces;
    const int kinds = kKindsOfStage[std::clamp(stage, 1, kStageCount - 1)];
    while (int(pieces.size()) < count) {
        const auto kind = PieceKind(random.Next(uint32_t(kinds)));
        if (std::find(pieces.begin(), pieces.end(), kind) == pieces.end())
            pieces.push_back(kind);
    }
    // Seeded gaps before the pieces.
    std::vector<float> gaps;
    for (size_t i = 0; i < pieces.size(); ++i)
        gaps.push_back(100.0f * float(random.Next(5)));

    // The start with a row of coins, the pieces with the checkpoint and a
    // lucky star before the middle one, and the gate 300 past the last.
    constexpr float kStart = 900, kCheckpoint = 300, kEnd = 900;
    float length = kStart + kCheckpoint + kEnd;
    for (size_t i = 0; i < pieces.size(); ++i)
        length += gaps[i] + PieceWidth(pieces[i], hardness);
    const float half = std::ceil(length / 2.0f);
    LevelStart start = StartLevelWithHero(int32_t(half * 2.0f), 1400, -half + 300.0f, kFloorY - 4.0f);
    Map& map = start.map;
    map.segments.push_back({-half, kFloorY, half, kFloorY, 0, SEGMENT_SOLID, 0});
    Composer composer{map, start.player, kFloorY, hardness, random};
    composer.Coins(Row(-half + 500.0f, 80, int(4 + random.Next(4)), kFloorY - 40.0f));
    float x = -half + kStart;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i == pieces.size() / 2) {
            AddCheckpoint(map, start.player, x + 100.0f, kFloorY);
            composer.Star(x + 220.0f, kFloorY - 40.0f);
            x += kCheckpoint;
        }
        x += gaps[i];
        composer.Place(pieces[i], x);
        x += PieceWidth(pieces[i], hardness);
    }
    AddExitGate(map, start.player, x + 300.0f, kFloorY - 128.0f);
    AddEndWalls(map, kFloorY, 800);
    return map;
}

bool IsDesignedInEditor(int stage, int level)
{
    // The composed stages' levels redesigned in the editor, as "stage-level"
    // from 1.
    static const char* const kDesigned[] = {
        "1-1",
        "1-2",
        "1-4",
        "2-2",
        "2-3",
        "2-4",
        "2-5",
        "2-6",
        "2-7",
        "2-8",
        "3-1",
        "3-2",
        "3-3",
        "3-4",
        "3-5",
        "3-6",
        "3-7",
        "3-8",
        "3-9",
        "4-1",
        "4-2",
        "4-3",
        "4-4",
        "4-5",
        "4-6",
        "4-7",
        "4-8",
        "5-1",
        "5-2",
        "5-3",
        "5-4",
        "5-5",
        "5-6",
        "5-7",
    };
    const std::string name = std::to_string(stage + 1) + "-" + std::to_string(level + 1);
    return std::find(std::begin(kDesigned), std::end(kDesigned), name) != std::end(kDesigned);
}

bool AddComposedLevels(GeneratorContext& ctx)
{
    for (int stage = 1; stage < kStageCount; ++stage)
        for (int level = stage == 1 ? 1 : 0; level < kStageLevelCounts[stage]; ++level)
            if (!IsDesignedInEditor(stage, level))
                AddLevelWithGround(ctx,
                                   "data/maps/map" + std::to_string(stage + 1) + "-" + std::to_string(level + 1),
                                   ComposeLevel(stage, level), stage);
    return true;
}

}  // namespace DataGen
