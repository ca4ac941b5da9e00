// Level objects on small maps built in the test: dropping coins, the rain
// count, refused kinds, triggers, way points, checkpoints and gates.
#include <cmath>
#include <utility>
#include <vector>

#include "game/objects/bullet.hpp"
#include "game/objects/checkpoint.hpp"
#include "game/objects/dynamic_coin.hpp"
#include "game/objects/entrance.hpp"
#include "game/objects/lose_trigger.hpp"
#include "game/objects/secret_trigger.hpp"
#include "game/objects/static_coin.hpp"
#include "game/objects/way_point.hpp"
#include "game/world/folder.hpp"
#include "game/world/res_ids.hpp"
#include "game/world/sound_table.hpp"
#include "tests/game/objects/objects_level_fixture.hpp"
#include "tests/support/dynamic_coin_test_access.hpp"
#include "tests/support/entrance_test_access.hpp"
#include "tests/support/kinematic_test_access.hpp"
#include "tests/support/particle_test_access.hpp"
#include "tests/support/world_draw.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/level_objects_test_access.hpp"
#include "tests/support/path_test_access.hpp"

namespace {

constexpr float kPi = 3.14159265358979f;

// Builds a map in memory and then plays it. A test adds its protos and objects first and calls
// Start once, since Start loads the map as it stands at that moment. The numbers handed out by Add
// and Folder are what Object<T>(number) turns into live objects after the load. The hero begins at
// x = -1000, away from the objects the tests place from about x = 0 on, so nothing is touched
// until Touch moves him there.
struct SmallLevel : ObjectsTest::LevelFixture {
    int32_t player = 0;
    uint16_t heroProto = 0;

    SmallLevel()
    {
        map.width = 4000;
        map.height = 2000;
        player = MapWriter::AddLayer(map, "player");
        heroProto = Proto(kTypeHero, true);
        MapWriter::AddObject(map, heroProto, player, -1000, 0, 20, 40);
    }
    // A proto of the type, updated every tick; with body, touched by its box.
    uint16_t Proto(int16_t type, bool body, std::vector<MapWriter::Property> extra = {})
    {
        // Both properties are set for every type, because the tests rely on objects running their
        // own Update on each Tick. The extra properties are appended behind these.
        std::vector<MapWriter::Property> properties{MapWriter::Byte(PROP_DYNAMIC, 1),
                                                    MapWriter::Byte(PROP_UPDATED, 1)};
        if (body)
            properties.push_back(MapWriter::Byte(PROP_CONTACT_SHAPE, 1));
        properties.insert(properties.end(), extra.begin(), extra.end());
        return MapWriter::AddProto(map, type, properties);
    }
    // A folder has no layer (-1), no place and no size. It only groups the objects whose parent is
    // its number, which is how a gate is joined to its flag or way points to their path.
    uint16_t Folder() { return MapWriter::AddObject(map, MapWriter::AddProto(map, kTypeFolder), -1, 0, 0, 0, 0); }
    uint16_t Add(uint16_t proto, float x, float y, float w, float h, uint16_t folder = 0,
                 std::vector<MapWriter::Property> properties = {})
    {
        const uint16_t number = MapWriter::AddObject(map, proto, player, x, y, w, h, properties);
        // The parent is written into the object appended last, so this must directly follow
        // AddObject; any other object added in between would get the folder instead. Folder 0, the
        // default, leaves the object outside any folder.
        map.objects.back().header.parent = int16_t(folder);
        return number;
    }
    // A gate of the generated wall image at (0, 0), outside any folder.
    uint16_t AddWalledGate()
    {
        const std::string wall = "data/objects/entrance/wall.png";
        return Add(Proto(kTypeEntrance, true, {MapWriter::String(PROP_IMAGE, wall)}), 0, 0, 128, 128);
    }
    // Loads the map and runs one tick. The assertion only leaves Start itself, not the test that
    // called it, so a caller that goes on to use the hero has to ask HasFatalFailure, as
    // StartWithOpenGate does.
    void Start()
    {
        Load();
        ASSERT_NE(Hero(), nullptr);
        context.GetCamera().SetSnap(true);
        Tick();
    }
    void Touch(cInstance* object)
    {
        const vec2 centre = object->GetCenter();
        // The hero's position is at his feet and he is 40 high, so feet 20 below the object's
        // centre put the middle of his box on that centre. He stays there after the tick until
        // something moves him.
        Hero()->MoveTo(centre.x, centre.y + 20.0f);
        Tick();
    }
    void Leave()
    {
        Hero()->MoveTo(-1000, 0);
        Tick();
    }
    // A level whose one gate (without a flag, outside any folder) the hero
    // has touched and that has opened; null when it did not open.
    cEntrance* StartWithOpenGate()
    {
        const uint16_t number = Add(Proto(kTypeEntrance, true), 0, 0, 128, 128);
        Start();
        auto* gate = Object<cEntrance>(number);
        // A failed assertion in Start has returned only from Start, so it is checked here before
        // the gate is used.
        if (HasFatalFailure() || gate == nullptr)
            return nullptr;
        // This gate has no image and so nothing to crumble: the touch takes it to crumbling and
        // the one tick after that opens it.
        Touch(gate);
        Tick();
        EXPECT_EQ(gate->GetGateState(), ENTRANCE_OPEN);
        return gate->GetGateState() == ENTRANCE_OPEN ? gate : nullptr;
    }
    // Collects the coins waiting in the world's spawn queue, in queue order, skipping objects of
    // other types. The tests call it straight after SpawnCoins, before the next tick.
    std::vector<cDynamicCoin*> SpawnedCoins()
    {
        std::vector<cDynamicCoin*> coins;
        for (uint32_t i = 0; i < context.GetWorld()->GetSpawnQueue().count; ++i)
            if (auto* coin = dynamic_cast<cDynamicCoin*>(context.GetWorld()->GetSpawnQueue().At<cInstance>(i)))
                coins.push_back(coin);
        return coins;
    }
};

}  // namespace

TEST_F(SmallLevel, SpawnCoinsSpreadsItsCoinsEvenlyFromTheFirstAngle)
{
    Start();
    // Five coins over an arc of pi are one fifth of the arc apart: 0, 0.2 pi, 0.4 pi, 0.6 pi and
    // 0.8 pi. The step is the arc divided by the count, so no coin flies at the closing angle pi.
    SpawnCoins(5, vec2{10, 20}, context.GetWorld(), vec2{1.0f, 1.0f}, vec2{0.0f, 0.0f}, Hero(), nullptr, 0.0f, kPi);
    const std::vector<cDynamicCoin*> coins = SpawnedCoins();
    ASSERT_EQ(coins.size(), 5u);
    for (size_t i = 0; i < coins.size(); ++i) {
        // The y axis points down the screen, so the y speed is negated to get an angle that grows
        // upwards.
        const float angle = std::atan2(-coins[i]->velocity.y, coins[i]->velocity.x);
        EXPECT_NEAR(angle, float(i) * 0.2f * kPi, 1e-5f) << i;
        EXPECT_EQ(coins[i]->GetX(), 10.0f);
        EXPECT_EQ(coins[i]->GetSpawn().y, 20.0f);
        EXPECT_EQ(CoinOf(coins[i]).owner.Get(), Hero());
        EXPECT_EQ(CoinOf(coins[i]).touchingOwner, 1);
        // The kind of each drop is rolled, so the expected gravity is chosen per coin from the
        // kind it got.
        const bool glides = CoinOf(coins[i]).kind == 12 || CoinOf(coins[i]).kind == 13;
        EXPECT_EQ(CoinOf(coins[i]).gravityY, glides ? 0.0f : 0.3f);
    }
    // A count of zero queues nothing: the five coins from before are still the only ones.
    SpawnCoins(0, vec2{}, context.GetWorld(), vec2{1, 1}, vec2{}, nullptr, nullptr, 0.0f, kPi);
    EXPECT_EQ(SpawnedCoins().size(), 5u);
    // With few lives and little health the drops favour lives and armour.
    context.SetLivesLeft(0);
    context.SetHealthState(0.0f, context.GetMaxHealth());
    int favoured = 0;
    for (int i = 0; i < 1000; ++i) {
        const uint8_t kind = PickDropType(context.GetWorld());
        favoured += kind == 12 || kind == 13;
    }
    // With three lives and health 4, lives and armour take 25 of 1000 rolls (0 to 24). More than
    // 60 in 1000 therefore shows that the low lives and health have widened their share, with room
    // for chance.
    EXPECT_GT(favoured, 60);
}

// Dropped lives and armour glide without gravity; coins fall by 0.3. Each
// kind is drawn by a level seed whose roll lands in its row (three lives and
// health 4: life 0-4, armour 5-24, big coin 25-124, small coin from 125).
TEST_F(SmallLevel, DroppedLivesAndArmourGlideAndCoinsFall)
{
    Start();
    context.SetLivesLeft(3);
    context.SetHealthState(4.0f, context.GetMaxHealth());
    struct Case {
        int lowest, highest;
        uint8_t kind;
        float gravity;
    };
    const Case cases[] = {{0, 4, 12, 0.0f}, {5, 24, 13, 0.0f}, {25, 124, 1, 0.3f}, {125, 999, 0, 0.3f}};
    for (const Case& c : cases) {
        int32_t seed = 0;
        // Tries seeds from 0 until the first draw lands in the row. The roll starts at -1, below
        // every row, so at least one seed is drawn. The seed is raised after each draw, the
        // successful one too, which is why the seed to use is one less than where the loop ends.
        // This holds only while the roll for the kind is the first draw SpawnCoins takes from the
        // level's seed.
        for (int32_t roll = -1; roll < c.lowest || roll > c.highest; ++seed) {
            int32_t state = seed;
            roll = NextRandom(state, 1000);
        }
        context.RandomSeed() = seed - 1;
        // The coins of earlier cases are still in the queue, so each case counts from here and
        // looks at the last coin only.
        const size_t before = SpawnedCoins().size();
        SpawnCoins(1, vec2{0, 0}, context.GetWorld(), vec2{1, 1}, vec2{}, nullptr, nullptr, 0.0f, kPi);
        const std::vector<cDynamicCoin*> coins = SpawnedCoins();
        ASSERT_EQ(coins.size(), before + 1) << int(c.kind);
        EXPECT_EQ(CoinOf(coins.back()).kind, c.kind);
        EXPECT_EQ(CoinOf(coins.back()).gravityY, c.gravity) << int(c.kind);
    }
}

TEST_F(SmallLevel, OnlyRainCoinsLeaveTheRainCount)
{
    Start();
    // The count starts at 2 and both coins run out, but only the one marked as rain may lower it,
    // which leaves 1. A result of 0 would mean that ordinary drops are counted too.
    context.SetRainCoinsAlive(2);
    SpawnCoins(2, vec2{0, 0}, context.GetWorld(), vec2{0, 0}, vec2{}, nullptr, nullptr, 0.0f, kPi);
    std::vector<cDynamicCoin*> coins = SpawnedCoins();
    ASSERT_EQ(coins.size(), 2u);
    CoinOf(coins[0]).lifetime = 3;
    CoinOf(coins[1]).lifetime = 3;
    CoinOf(coins[1]).rainCoin = 1;
    // Handles rather than the raw pointers, because the coins are gone after the ticks; a handle
    // to a removed object gives null. The six ticks outlast the lifetime of 3.
    const cObjectHandle dropped(coins[0]), rain(coins[1]);
    Tick(6);
    EXPECT_EQ(dropped.Get(), nullptr);
    EXPECT_EQ(rain.Get(), nullptr);
    EXPECT_EQ(context.GetRainCoinsAlive(), 1);
}

TEST_F(SmallLevel, ACoinOfAKindBeyondTheTableIsRefused)
{
    const uint16_t coin = Proto(kTypeStaticCoin, true);
    // Kind 18 is the last the table holds, so 19 is the first one beyond it and the pair tests
    // both sides of the bound.
    const uint16_t bad = Add(coin, 0, 0, 24, 24, 0, {MapWriter::Byte(PROP_STATIC_COIN_KIND, 19)});
    const uint16_t good = Add(coin, 100, 0, 24, 24, 0, {MapWriter::Byte(PROP_STATIC_COIN_KIND, 18)});
    Start();
    auto* refused = Object<cStaticCoin>(bad);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(StaticCoinOf(refused).kindRecord, nullptr);
    // Category 0 shares no bit with any mask, so the refused coin cannot be found by contact.
    EXPECT_EQ(refused->GetCollisionCategory(), 0);
    EXPECT_EQ(StaticCoinOf(Object<cStaticCoin>(good)).kindRecord, &context.GetBonusKind(18));
    Touch(refused);
    EXPECT_EQ(context.GetScore(), 0);
    EXPECT_EQ(context.GetCoinsTaken(), 0);
    EXPECT_FALSE(refused->HasFlag(INSTANCE_ENABLED));
    Touch(Object<cStaticCoin>(good));
    // The score equals the value of the good coin exactly, so the refused one added nothing before
    // it.
    EXPECT_EQ(context.GetScore(), context.GetBonusKind(18).score);
    EXPECT_EQ(context.GetLuckyStarsTaken(), 1);
}

TEST_F(SmallLevel, SecretTriggersCountOncePerFolder)
{
    // The triggers have no contact shape and must fire on the hero all the same.
    const uint16_t secret = Proto(kTypeSecretTrigger, false);
    const uint16_t first = Folder();
    const uint16_t a = Add(secret, 0, 0, 50, 50, first);
    const uint16_t b = Add(secret, 100, 0, 50, 50, first);
    const uint16_t second = Folder();
    const uint16_t c = Add(secret, 300, 0, 50, 50, second);
    Start();
    // The second trigger of the folder goes first, so the count cannot depend on the order of the
    // children. The first then adds nothing, while the trigger of the other folder does.
    Touch(Object<cInstance>(b));
    EXPECT_EQ(context.GetSecretsFound(), 1);
    Touch(Object<cInstance>(a));
    EXPECT_EQ(context.GetSecretsFound(), 1);
    Touch(Object<cInstance>(c));
    EXPECT_EQ(context.GetSecretsFound(), 2);
    // A hero box that ends exactly on a trigger's left edge does not fire it.
    auto* lone = Object<cSecretTrigger>(c);
    // This trigger has already fired, so it is armed again by hand; otherwise the check after the
    // tick could not tell an untouched trigger from a spent one.
    ArmedOf(lone) = 1;
    Hero()->MoveTo(290.0f, 40.0f);  // box 280..300
    Tick();
    EXPECT_EQ(ArmedOf(lone), 1);
}

TEST_F(SmallLevel, TheLoseTriggerIsTouchableByTheHero)
{
    const uint16_t pit = Add(Proto(kTypeLoseTrigger, true), 0, 300, 200, 100);
    Start();
    auto* trigger = Object<cLoseTrigger>(pit);
    ASSERT_NE(trigger, nullptr);
    // The category is a single bit, and contact needs it in the hero's mask as well, so both
    // halves are checked.
    EXPECT_EQ(trigger->GetCollisionCategory(), 128);
    EXPECT_NE(Hero()->GetMask() & trigger->GetCollisionCategory(), 0);
}

TEST_F(SmallLevel, WayPointsKnowTheirPlaceAndTheDistanceToTheNextChild)
{
    const uint16_t point = Proto(kTypeWayPoint, false);
    const uint16_t path = Folder();
    const uint16_t p0 = Add(point, 0, 0, 10, 10, path, {MapWriter::U32(PROP_WAY_POINT_INDEX, 0)});
    const uint16_t p1 = Add(point, 30, 40, 10, 10, path, {MapWriter::U32(PROP_WAY_POINT_INDEX, 1)});
    const uint16_t p2 = Add(point, 30, 100, 10, 10, path, {MapWriter::U32(PROP_WAY_POINT_INDEX, 2)});
    const uint16_t single = Folder();
    const uint16_t alone = Add(point, 500, 0, 10, 10, single);
    Start();
    auto* a = Object<cWayPoint>(p0);
    auto* b = Object<cWayPoint>(p1);
    auto* c = Object<cWayPoint>(p2);
    EXPECT_EQ(PointOf(a).folderPosition, 0u);
    EXPECT_EQ(PointOf(b).folderPosition, 1u);
    EXPECT_EQ(PointOf(c).folderPosition, 2u);
    // From (0, 0) to (30, 40) is the 3-4-5 triangle times ten, so 50; from (30, 40) to (30, 100)
    // is straight down, so 60. The last point has no next child and keeps 0.
    EXPECT_FLOAT_EQ(a->segmentLength, 50.0f);
    EXPECT_FLOAT_EQ(b->segmentLength, 60.0f);
    EXPECT_EQ(c->segmentLength, 0.0f);
    EXPECT_EQ(a->AsWayPoint(), static_cast<cPathPoint*>(a));
    EXPECT_EQ(PointOf(Object<cWayPoint>(alone)).folderPosition, 0u);
    EXPECT_EQ(Object<cWayPoint>(alone)->segmentLength, 0.0f);

    // A point its folder does not list gets the child count and no distance.
    cFolder* folder = Object<cFolder>(path);
    // The proto is declared before the point that is set up with its address, so it is destroyed
    // after it.
    cProto proto(kTypeWayPoint);
    cWayPoint stray;
    stray.Setup(context.GetWorld(), &proto);
    InstanceFields(stray).parent = folder;
    // The parent has to be set before Init, which looks the point up among the folder's children.
    // The folder lists three and this point is none of them, so its position becomes 3, one past
    // the last valid index.
    stray.Init();
    EXPECT_EQ(PointOf(stray).folderPosition, 3u);
    EXPECT_EQ(stray.segmentLength, 0.0f);
}

TEST_F(SmallLevel, CheckpointsShareOnePresetAndTheLastTouchedIsTheSpawnPosition)
{
    const uint16_t checkpoint = Proto(kTypeCheckpoint, true);
    const uint16_t first = Add(checkpoint, 0, 0, 48, 48);
    const uint16_t second = Add(checkpoint, 200, 0, 48, 48);
    const uint16_t stranger = Add(Proto(300, true), 600, 0, 48, 48);
    Start();
    auto* a = Object<cCheckpoint>(first);
    auto* b = Object<cCheckpoint>(second);
    EXPECT_EQ(CheckpointOf(a).preset, CheckpointOf(b).preset);
    EXPECT_EQ(context.GetPresets().size(), 1u);
    // The contact is handed over directly with an object that is not the hero, which must leave
    // the checkpoint asleep.
    a->OnContact(Object<cInstance>(stranger));
    EXPECT_EQ(CheckpointOf(a).activated, 0);
    Touch(a);
    EXPECT_EQ(Hero()->GetSpawn().x, 0.0f);
    Touch(b);
    EXPECT_EQ(Hero()->GetSpawn().x, 200.0f);
    EXPECT_EQ(b->GetAction(), CHECKPOINT_WAKE_UP);
    // A checkpoint that has been activated does not take the spawn back: the hero returns to the
    // first one and his spawn stays at 200. What counts is the last checkpoint newly woken, not
    // the last one walked over.
    Touch(a);
    EXPECT_EQ(Hero()->GetSpawn().x, 200.0f);
}

TEST_F(SmallLevel, AGateWithoutAFlagCrumblesAtOnceWithoutDustOrShake)
{
    const uint16_t number = AddWalledGate();
    Start();
    auto* gate = Object<cEntrance>(number);
    ASSERT_NE(gate, nullptr);
    Touch(gate);
    EXPECT_EQ(gate->GetGateState(), ENTRANCE_CRUMBLING);
    EXPECT_EQ(EntranceOf(*gate).raisedFlag.Get(), nullptr);
    EXPECT_EQ(context.GetCamera().GetShakeCount(), 0);
    // No sparks were lit over the crystal.
    int active = 0;
    for (int i = 0; i < ParticleTestAccess::EmitterCount(EntranceOf(*gate).sparks); ++i)
        active += ParticleTestAccess::Emitters(EntranceOf(*gate).sparks)[i].IsActive();
    EXPECT_EQ(active, 0);
    // An upper limit for the whole wall to come down, not its exact duration.
    Tick(400);
    EXPECT_EQ(gate->GetGateState(), ENTRANCE_OPEN);
}

TEST_F(SmallLevel, AGateWithoutItsImageOpensOnTheFirstTickOfCrumbling)
{
    const uint16_t gateProto = Proto(kTypeEntrance, true);
    const uint16_t number = Add(gateProto, 0, 0, 128, 128);
    Start();
    auto* gate = Object<cEntrance>(number);
    // The columns left to crumble are counted from the gate's image. Without one there are none,
    // so crumbling is already finished when its first tick looks.
    EXPECT_EQ(EntranceOf(*gate).coverage.columnsLeft, 0);
    Touch(gate);
    EXPECT_EQ(gate->GetGateState(), ENTRANCE_CRUMBLING);
    Tick();
    EXPECT_EQ(gate->GetGateState(), ENTRANCE_OPEN);
}

TEST_F(SmallLevel, PiecesCrumbleTopDownAndTheirRocksFlyOutwards)
{
    const uint16_t number = AddWalledGate();
    Start();
    auto* gate = Object<cEntrance>(number);
    auto* particles = dynamic_cast<cParticleSystem*>(context.GetWorld()->GetParticles());
    ASSERT_NE(particles, nullptr);
    CoverageGrid& grid = EntranceOf(*gate).coverage;
    // A copy of the untouched counts, since every pass below overwrites them. It stays valid for
    // later passes because each column is used once and only its own cells are cleared.
    const std::vector<uint16_t> counts(grid.cellsLeft.get(), grid.cellsLeft.get() + grid.columns);
    // Leave one column with cells: left and right columns, and those on
    // each side of the middle (15 is the last of the left half).
    for (int32_t column : {3, 15, 16, 17, 20}) {
        // With every other column at zero and one column left, CrumbleNextPiece has no choice of
        // column, so the test can foretell which piece falls.
        for (int32_t j = 0; j < grid.columns; ++j)
            grid.cellsLeft[size_t(j)] = j == column ? counts[size_t(j)] : 0;
        grid.columnsLeft = 1;
        const uint16_t before = grid.cellsLeft[size_t(column)];
        // The topmost cell still set in the column is the one expected to go. Cells are stored row
        // by row, grid.columns to a row, while the pieces below use a fixed 32 to a row.
        int32_t firstRow = 0;
        while (grid.cells[size_t(firstRow * grid.columns + column)] == 0)
            ++firstRow;
        // Empties the particle list, so that its head afterwards is the rock of this piece. The
        // piece is crumbled by a direct call without a tick, so the rock still has its starting
        // speed.
        particles->Reset();
        gate->CrumbleNextPiece();
        EXPECT_EQ(grid.cells[size_t(firstRow * grid.columns + column)], 0) << column;
        EXPECT_EQ(EntranceOf(*gate).crumble.pieces[size_t(firstRow) * 32 + size_t(column)].fading, 1) << column;
        EXPECT_EQ(grid.cellsLeft[size_t(column)], before - 1) << column;
        // The rock is the first particle: its x speed is about 2 outwards.
        ASSERT_NE(particles->Head(), nullptr);
        const float vx = particles->Head()->vx;
        EXPECT_NEAR(vx, column < 16 ? -2.0f : 2.0f, 0.5f) << column;
        // The next piece of this column lies further down.
        gate->CrumbleNextPiece();
        // Searches below the first piece for another that has begun to fade; reaching 32 means
        // none was found, and the check fails.
        int32_t next = firstRow + 1;
        while (next < 32 && EntranceOf(*gate).crumble.pieces[size_t(next) * 32 + size_t(column)].fading == 0)
            ++next;
        EXPECT_LT(next, 32) << column;
    }
}

TEST_F(SmallLevel, TheOpenGateBlinksEveryHalfToFourAndAHalfSeconds)
{
    cEntrance* gate = StartWithOpenGate();
    ASSERT_NE(gate, nullptr);
    // A blink runs 2000 ms; a pause of 50 to 449 ticks follows, during which
    // the blink time rests just above 2000.
    int pauses = 0;
    int pauseLength = 0;
    // The 20000 ticks are enough for the count at the end even at the slowest: a blink of 201
    // ticks and a pause of 449 make 650, which fits 30 times. A pause is judged only when the next
    // blink begins, so one cut off by the end of the loop is not measured.
    for (int tick = 0; tick < 20000; ++tick) {
        Tick();
        if (!EntranceOf(*gate).blinking) {
            EXPECT_GT(EntranceOf(*gate).blinkTime, 2000.0f);
            ++pauseLength;
        } else if (pauseLength > 0) {
            EXPECT_GE(pauseLength, 50);
            EXPECT_LE(pauseLength, 450);
            ++pauses;
            pauseLength = 0;
        }
    }
    EXPECT_GT(pauses, 20);
}

// A blink of the open gate lasts 201 ticks (its time passes 2000 ms on the
// 201st); the pause after it is (a random 0..3999 + 500) / 10 ticks: 50 at
// the least and 449 at the most, the bounds each taken by a generator state
// that draws them.
TEST_F(SmallLevel, TheOpenGatesBlinksLast201TicksAndItsPausesRunFrom50To449)
{
    // Generator states whose next draw of 0..3999 is 0 and 3999.
    int32_t lowest = -1, highest = -1;
    for (int32_t seed = 0; seed < 1000000 && (lowest < 0 || highest < 0); ++seed) {
        // NextRandom advances the state it is given, so it works on a copy and the seed itself is
        // kept.
        int32_t state = seed;
        const int drawn = NextRandom(state, 4000);
        if (drawn == 0 && lowest < 0)
            lowest = seed;
        if (drawn == 3999 && highest < 0)
            highest = seed;
    }
    ASSERT_GE(lowest, 0);
    ASSERT_GE(highest, 0);

    cEntrance* gate = StartWithOpenGate();
    ASSERT_NE(gate, nullptr);
    // The gate alone from here, so that only its blink draws random values.
    for (int i = 0; i < 1000 && !EntranceOf(*gate).blinking; ++i)
        gate->Update();
    ASSERT_TRUE(EntranceOf(*gate).blinking);
    for (const auto& [seed, pause] : {std::pair{lowest, 50}, std::pair{highest, 449}}) {
        SCOPED_TRACE(pause);
        ASSERT_TRUE(EntranceOf(*gate).blinking);
        // Each case has to begin on the very update that started a blink. The first is brought
        // there by the loop above, the second by the pause loop of the first, which stops as soon
        // as a blink begins.
        ASSERT_EQ(EntranceOf(*gate).blinkTime, 0.0f);
        int blinking = 1;  // the tick that started it
        for (; blinking < 400; ++blinking) {
            // The gate draws the pause in the update that ends the blink, so the generator is set
            // just before that one. At 10 ms an update the time is 2000 after 200 updates and
            // still blinking; the next would make it 2010, and the seed goes in. The draw of 3999
            // gives 4499 / 10, cut to 449.
            if (EntranceOf(*gate).blinkTime + 10.0f > 2000.0f)
                gRandomState = seed;
            gate->Update();
            if (!EntranceOf(*gate).blinking)
                break;
        }
        EXPECT_EQ(blinking, 201);
        EXPECT_EQ(EntranceOf(*gate).blinkTime, 2010.0f);
        EXPECT_EQ(EntranceOf(*gate).blinkPause, pause);
        int paused = 0;
        // The limit of 1000 only keeps a gate that never blinks again from hanging the test.
        while (!EntranceOf(*gate).blinking && paused < 1000) {
            gate->Update();
            ++paused;
        }
        EXPECT_EQ(paused, pause);
    }
}

// The dust of the crumbling wall by the level's stage, each stage that
// changes the choice and its neighbours: 41, then 44 for stages 1 and 2, 47
// for stage 3, and 41 again from stage 4 on.
struct DustByStage : SmallLevel, ::testing::WithParamInterface<std::pair<uint8_t, int>> {};

TEST_P(DustByStage, TheDustOfTheCrumblingWallFollowsTheStage)
{
    const auto [stage, preset] = GetParam();
    const uint16_t gateProto = Proto(kTypeEntrance, true);
    const uint16_t flagProto = Proto(kTypeEntranceFlag, false);
    const uint16_t folder = Folder();
    const uint16_t number = Add(gateProto, 0, 0, 128, 128, folder);
    // The flag shares the gate's folder, and that is what makes the gate raise it first instead of
    // crumbling at the touch.
    Add(flagProto, -40, 0, 32, 128, folder);
    Start();
    auto* gate = Object<cEntrance>(number);
    // The stage is set before the touch, so it is in place by the time the wall starts to crumble
    // and the dust is chosen.
    context.SetStage(stage);
    Touch(gate);
    EXPECT_EQ(gate->GetGateState(), ENTRANCE_FLAG_RAISED);
    for (int i = 0; i < 200 && gate->GetGateState() == ENTRANCE_FLAG_RAISED; ++i)
        Tick();
    EXPECT_EQ(gate->GetGateState(), ENTRANCE_CRUMBLING);
    // One shake of 200 ticks (the camera may have taken its first already).
    EXPECT_EQ(context.GetCamera().GetShakeCount(), 1);
    EXPECT_EQ(context.GetCamera().GetShakeDuration(), 200);
    EXPECT_GE(context.GetCamera().GetShakeTicks(), 199);
    EXPECT_EQ(context.GetCamera().GetShakeAmplitude().x, 2.0f);
    EXPECT_EQ(context.GetCamera().GetShakeAmplitude().y, 2.0f);
    auto* particles = dynamic_cast<cParticleSystem*>(context.GetWorld()->GetParticles());
    int dust = 0;
    for (int i = 0; i < ParticleTestAccess::EmitterCount(*particles); ++i) {
        const cParticleEmitter& emitter = ParticleTestAccess::Emitters(*particles)[i];
        // The world's particle system may hold other emitters, so the dust is told apart by being
        // active with a duration of 2000. Exactly two such emitters must be found.
        if (emitter.IsActive() && emitter.Duration() == 2000) {
            EXPECT_EQ(emitter.Preset(0), gBuiltinParticlePresets[preset]);
            ++dust;
        }
    }
    EXPECT_EQ(dust, 2);
}

INSTANTIATE_TEST_SUITE_P(EveryStage, DustByStage,
                         ::testing::Values(std::pair<uint8_t, int>{0, 41}, std::pair<uint8_t, int>{1, 44},
                                           std::pair<uint8_t, int>{2, 44}, std::pair<uint8_t, int>{3, 47},
                                           std::pair<uint8_t, int>{4, 41}, std::pair<uint8_t, int>{5, 41}));

TEST_F(SmallLevel, WithoutItsDataFilesEveryObjectStillRunsItsCourse)
{
    const uint16_t coin =
        Add(Proto(kTypeStaticCoin, true), 0, 0, 24, 24, 0, {MapWriter::Byte(PROP_STATIC_COIN_KIND, 1)});
    const uint16_t checkpoint = Add(Proto(kTypeCheckpoint, true), 200, 0, 48, 48);
    const uint16_t folder = Folder();
    const uint16_t gate = Add(Proto(kTypeEntrance, true), 400, 0, 128, 128, folder);
    Add(Proto(kTypeEntranceFlag, false), 360, 0, 32, 128, folder);
    // An empty working folder: no INI files, no images.
    TestSupport::TempDir empty;
    // The folder is changed before Start, so loading already finds nothing. Being declared after
    // the temporary folder, this object is destroyed before it.
    TestSupport::ScopedWorkingDir inside(empty.Path());
    Start();
    Touch(Object<cInstance>(coin));
    EXPECT_EQ(context.GetCoinsTaken(), 1);
    // The coin is still counted, but its worth comes from the data files, so without them it adds
    // no score.
    EXPECT_EQ(context.GetScore(), 0);
    auto* sleeper = Object<cCheckpoint>(checkpoint);
    Touch(sleeper);
    EXPECT_EQ(CheckpointOf(sleeper).activated, 1);
    EXPECT_EQ(Hero()->GetSpawn().x, 200.0f);
    auto* exit = Object<cEntrance>(gate);
    EXPECT_EQ(EntranceOf(*exit).gateImage, nullptr);
    EXPECT_EQ(EntranceOf(*exit).eyeRadius, 0.0f);
    Touch(exit);
    EXPECT_EQ(exit->GetGateState(), ENTRANCE_FLAG_RAISED);
    for (int i = 0; i < 200 && exit->GetGateState() != ENTRANCE_OPEN; ++i)
        Tick();
    EXPECT_EQ(exit->GetGateState(), ENTRANCE_OPEN);
    // Records what the drawing puts out; with no images loaded, not one quad may appear.
    WorldTest::RecordingPass pass;
    DrawWorld(0, 0, context.GetWorld());
    EXPECT_TRUE(pass.dest.quads.empty());
}

namespace {

// The sounds the level objects play, each a sound id of its own.
struct SoundingLevel : SmallLevel {
    std::unique_ptr<TestSupport::GameSoundHarness> sound;
    // The order matters: entry i gets the id 20 + i, so 20 is the checkpoint, 21 the box, 22 the
    // flag, 23 the start of the destruction and 24 its end. The tests compare against these
    // numbers.
    int* const globals[5] = {&SOUND_CHECKPOINT, &SOUND_BOX, &SOUND_WIN_FLAG, &SOUND_WIN_START_DESTRUCTION,
                             &SOUND_WIN_FINISH_DESTRUCTION};
    int saved[5] = {};

    // Used in place of Start. The ids must be replaced and the sound data written before
    // InitSoundTable, and the table must stand before the level loads. The old ids are kept for
    // the destructor, because they are globals that other tests share.
    void StartWithSounds()
    {
        sound = std::make_unique<TestSupport::GameSoundHarness>();
        for (int i = 0; i < 5; ++i) {
            saved[i] = *globals[i];
            *globals[i] = 20 + i;
        }
        sound->LoadIds({20, 21, 22, 23, 24});
        sound->WriteData("data/sound/sound.ini", "[CHECKPOINT]\n[BOX]\n[WIN_FLAG]\n[WIN_START_DESTRUCTION]\n"
                                                 "[WIN_FINISH_DESTRUCTION]\n");
        InitSoundTable();
        Start();
    }
    ~SoundingLevel() override
    {
        DestroySoundTable();
        // Without a harness StartWithSounds never ran and the saved ids are still zeros, so they
        // must not be written back.
        for (int i = 0; sound != nullptr && i < 5; ++i)
            *globals[i] = saved[i];
    }
    // Lists the ids in the order they were played since the start. Nothing clears the record, so
    // each later expectation repeats the earlier sounds and adds the new ones.
    std::vector<int> Played() const
    {
        std::vector<int> ids;
        for (const TestSupport::RecordedPlay& play : sound->sounds->plays)
            ids.push_back(play.id);
        return ids;
    }
};

}  // namespace

TEST_F(SoundingLevel, ACheckpointCallsOutOnceAndTheGateAtEachStep)
{
    const uint16_t checkpoint = Add(Proto(kTypeCheckpoint, true), 0, 0, 48, 48);
    const uint16_t folder = Folder();
    const uint16_t gate = Add(Proto(kTypeEntrance, true), 400, 0, 128, 128, folder);
    Add(Proto(kTypeEntranceFlag, false), 360, 0, 32, 128, folder);
    const uint16_t lone = Add(Proto(kTypeEntrance, true), 800, 0, 128, 128);
    StartWithSounds();
    Touch(Object<cInstance>(checkpoint));
    // The hero is still on the checkpoint, and this second touch must stay silent.
    Touch(Object<cInstance>(checkpoint));
    EXPECT_EQ(Played(), (std::vector<int>{20}));
    auto* exit = Object<cEntrance>(gate);
    Touch(exit);
    for (int i = 0; i < 200 && exit->GetGateState() != ENTRANCE_OPEN; ++i)
        Tick();
    EXPECT_EQ(Played(), (std::vector<int>{20, 22, 23, 24}));
    // Without a flag the gate only reports its opening.
    auto* flagless = Object<cEntrance>(lone);
    Touch(flagless);
    Tick();
    EXPECT_EQ(flagless->GetGateState(), ENTRANCE_OPEN);
    EXPECT_EQ(Played(), (std::vector<int>{20, 22, 23, 24, 24}));
}

// A landing sounds the projectile's sound at the bounce as volume, only while
// the bounce is above 0.2.
TEST_F(SoundingLevel, AProjectileLandingSoundsOnlyAboveAFifthOfItsBounce)
{
    StartWithSounds();
    Hero()->MoveTo(0, 0);  // the camera follows the hero: the landing is heard in full
    Tick();
    auto* bullet = dynamic_cast<cBullet*>(SpawnObject(kTypeBullet, context.GetWorld()));
    ASSERT_NE(bullet, nullptr);
    bullet->SetSoundName("BOX");
    bullet->SetPosition(0, 0);
    struct Case {
        float bounce;
        bool sounds;
    };
    // The first two cases sit on either side of the bound: exactly 0.2 is silent, so the
    // comparison is strict.
    const Case cases[] = {{0.2f, false}, {0.21f, true}, {0.5f, true}, {1.0f, true}};
    for (const Case& c : cases) {
        const size_t before = sound->sounds->plays.size();
        KinematicTestAccess::Bounce(*bullet) = c.bounce;
        // Stands in for a real landing: the contact is counted by hand and the bullet alone is
        // updated, so any new sound comes from it.
        bullet->CountTerrainContact();
        bullet->Update();
        ASSERT_EQ(sound->sounds->plays.size(), before + (c.sounds ? 1u : 0u)) << c.bounce;
        if (c.sounds) {
            EXPECT_EQ(sound->sounds->plays.back().id, 21) << c.bounce;
        }
    }
}
