/*
 * Checks how a world is loaded, ticked, drawn and kept in step with its view. Tests on the World
 * fixture describe a map with MapWriter, protos first because objects refer to them, then load it
 * and drive the harness with Tick or MoveView. Recorder objects write the calls they receive to
 * gLog, so the order of a tick can be compared as text, while list counts and flags show which
 * objects take part. The remaining tests build their own world, context or harness for random
 * numbers, resets, parallax grids and view intersection.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/effects/particle_system.hpp"
#include "game/objects/static_coin.hpp"
#include "game/world/folder.hpp"
#include "game/world/instance.hpp"
#include "game/world/layer.hpp"
#include "game/world/object_factory.hpp"
#include "game/world/object_handle.hpp"
#include "game/world/view_grid.hpp"
#include "game/world/world.hpp"
#include "tests/support/level_harness.hpp"
#include "tests/support/particle_test_access.hpp"
#include "tests/support/world_draw.hpp"
#include "tests/support/world_test_access.hpp"
#include "tools/mapwriter/map_writer.hpp"
#include "tests/support/grid_test_access.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/level_objects_test_access.hpp"

namespace {

// Shared by the tests here; the fixture's constructor and its Load empty it.
std::vector<std::string> gLog;

// An object that writes each slot the world calls into the log, named by
// its x position.
class Recorder : public cDynamic {
public:
    static std::unique_ptr<cInstance> Create() { return std::make_unique<Recorder>(); }
    // Only x is used, cut to a whole number, so objects in one test need different whole x values
    // to be told apart in the log.
    std::string Name() const { return std::to_string(int(x)); }
    // None of the overrides calls the base class, so a Recorder logs the call and does nothing
    // else.
    void Update() override { gLog.push_back("update " + Name()); }
    void PostUpdate() override { gLog.push_back("post " + Name()); }
    void Move() override { gLog.push_back("move " + Name()); }
    void Advance() override { gLog.push_back("advance " + Name()); }
    void Activate() override { gLog.push_back("activate " + Name()); }
    void Deactivate() override { gLog.push_back("deactivate " + Name()); }
    void OnRemove() override { gLog.push_back("remove " + Name()); }
    void Draw() override { gLog.push_back("draw " + Name()); }
};

// A recorder that disables itself in its first update.
class Quitter : public Recorder {
public:
    static std::unique_ptr<cInstance> Create() { return std::make_unique<Quitter>(); }
    void Update() override
    {
        Recorder::Update();
        // ~ gives an int, so the mask is cast back to 16 bits. The object is still in the world's
        // lists here; the world decides at the end of the tick whether it leaves them.
        flags &= uint16_t(~INSTANCE_ENABLED);
    }
};

// Particles that log their tick and draw.
class LoggedParticles : public cWorldParticles {
public:
    void Update() override { gLog.push_back("particles update"); }
    void Draw(Orvo::Graphics&) override { gLog.push_back("particles draw"); }
    void SetDrawOffset(float x, float y) override
    {
        gLog.push_back("particles offset " + std::to_string(int(x)) + " " + std::to_string(int(y)));
    }
};

std::unique_ptr<cWorldParticles> MakeLoggedParticles(int emitters, int particles)
{
    gLog.push_back("particles " + std::to_string(emitters) + " " + std::to_string(particles));
    return std::make_unique<LoggedParticles>();
}

constexpr int16_t kRecorder = 900;
constexpr int16_t kQuitter = 901;

// The World constructor passes the number of entries separately, so a new entry needs the count
// raised there.
const ObjectFactoryEntry kTestObjects[] = {{kRecorder, &Recorder::Create}, {kQuitter, &Quitter::Create}};

class World : public ::testing::Test {
protected:
    World()
    {
        InstallObjectFactory(kTestObjects, 2);
        gLog.clear();
        map.width = 2000;
        map.height = 2000;
        // AddLayer returns the index that AddObject takes; the tests pass -1 for an object without
        // a layer.
        player = MapWriter::AddLayer(map, "player");
    }
    // The maker outlives the test, so it is cleared here; otherwise the logging particles would
    // carry over into later tests.
    ~World() override { SetWorldParticlesMaker(nullptr); }

    // A proto of the recorder with the given proto flag properties.
    uint16_t Proto(int16_t type, bool dynamic, bool updated, bool always = false)
    {
        std::vector<MapWriter::Property> p;
        if (dynamic)
            p.push_back(MapWriter::Byte(PROP_DYNAMIC, 1));
        if (updated)
            p.push_back(MapWriter::Byte(PROP_UPDATED, 1));
        if (always)
            p.push_back(MapWriter::Byte(PROP_ALWAYS_UPDATED, 1));
        return MapWriter::AddProto(map, type, p);
    }
    // Loads with the view centred on (0, 0), so it spans x -400 to 400 and y -300 to 300. A failed
    // ASSERT leaves only this function, and the calling test runs on.
    void Load()
    {
        std::string error;
        ASSERT_TRUE(harness.Load(map, 0, 0, &error)) << error;
        // Whatever loading logged is dropped, so that a test sees only what follows; one that
        // needs those entries calls harness.Load itself.
        gLog.clear();
    }
    // Numbers count from 1 in the order the objects were added, as in the map's parent field; 0
    // would wrap to a huge index.
    cInstance* Object(uint32_t number) { return harness.World().GetObjectList().At<cInstance>(number - 1); }

    TestSupport::LevelHarness harness;
    MapWriter::Map map;
    int32_t player = 0;
};

}  // namespace

TEST(WorldRandom, RandomSignedAdvancesTheOwnersSeed)
{
    TestSupport::TestContext context;
    context.RandomSeed() = 0;
    // From a seed of 0 the next state is 2531011. Shifted right by 16 bits it gives 38, which is
    // scaled by range / 32768.
    const float value = RandomSigned(context.GetWorld(), 2.0f);
    EXPECT_EQ(context.RandomSeed(), 2531011);
    EXPECT_EQ(value, 38.0f * 2.0f / 32768.0f);
    // A negative state shifts arithmetically: the value is negative.
    context.RandomSeed() = 10034;  // the next state passes 2^31
    EXPECT_LT(RandomSigned(context.GetWorld(), 1.0f), 0.0f);
}

TEST_F(World, TheResetGivesTheWorldTheEffectsParticleSystem)
{
    Load();
    auto* system = dynamic_cast<cParticleSystem*>(harness.World().GetParticles());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(ParticleTestAccess::EmitterCount(*system), 250);
    EXPECT_EQ(ParticleTestAccess::ParticleCount(*system), 5000);
    // Centre (100, 50) minus half of 800 x 600 puts the left edge at -300 and the top at -250. The
    // offset is their negative and reaches the particles during the tick.
    harness.MoveView(100, 50);
    harness.Tick();
    EXPECT_EQ(ParticleTestAccess::DrawOffsetX(*system), 300.0f);  // minus the view's left edge
    EXPECT_EQ(ParticleTestAccess::DrawOffsetY(*system), 250.0f);
}

TEST(WorldReset, SetsTheViewAndRestartsInstanceIds)
{
    SetWorldParticlesMaker(nullptr);
    cWorld world;
    // Gives the view other values first, so that the checks below can pass only through
    // ResetWorld.
    world.PlaceViewSize(640, 480);
    world.PlaceViewEdges(7, 7, 9, 9);
    world.PlaceViewCenter(11, 11);
    WorldTestAccess::SpawnQueue(world).count = 0;
    cDynamic before;  // takes an id
    EXPECT_GT(gNextInstanceId, 0);
    ResetWorld(&world);
    EXPECT_EQ(world.GetViewWidth(), 800);
    EXPECT_EQ(world.GetViewHeight(), 600);
    EXPECT_EQ(world.GetViewLeft(), 0.0f);
    EXPECT_EQ(world.GetViewTop(), 0.0f);
    EXPECT_EQ(world.GetViewRight(), 800.0f);
    EXPECT_EQ(world.GetViewBottom(), 600.0f);
    EXPECT_EQ(world.GetViewCenterX(), 400.0f);
    EXPECT_EQ(world.GetViewCenterY(), 300.0f);
    EXPECT_EQ(world.GetSpawnQueue().count, 0u);
    EXPECT_EQ(world.GetSpawnQueue().capacity, 32u);
    EXPECT_EQ(gNextInstanceId, 0);
    // Gets id 0 although an older instance is still alive, so ids tell objects apart only between
    // two resets.
    cDynamic after;
    EXPECT_EQ(after.GetId(), 0);
}

TEST(WorldGrids, EachParallaxScalesItsGridAndItsView)
{
    // A 2000 x 2000 level with one layer of parallax p on both axes, the
    // view (800 x 600) centred on (1000, 600), then moved to (0, 0). Cells
    // are 256 wide up to p = 1 and ceil(p * 256) above; the grid covers the
    // level times p; the visible cells are those of the view about the
    // centre times p.
    struct Case {
        float parallax;
        // Columns are level times parallax over the cell size, cut, plus one: for 1.5 that is 3000
        // / 384 = 7, plus 1 = 8.
        int32_t cell, columns;
        // Column and row of the first cell, then of the last, both included. The grid is centred
        // on world 0: at parallax 1 it starts at -1024, so a left view edge of 600 falls in column
        // (600 + 1024) / 256 = 6. The right edge of 1400 gives 9 and is held to the last column,
        // 7.
        CellRange seen;   // at (1000, 600)
        CellRange start;  // at (0, 0)
    } cases[] = {
        {0.5f, 256, 4, {2, 2, 3, 3}, {0, 0, 3, 3}},
        {1.0f, 256, 8, {6, 5, 7, 7}, {2, 2, 5, 5}},
        {1.5f, 384, 8, {6, 5, 7, 7}, {2, 3, 5, 4}},
        {2.0f, 512, 8, {7, 5, 7, 6}, {3, 3, 4, 4}},
        {2.5f, 640, 8, {7, 5, 7, 6}, {3, 3, 4, 4}},
    };
    for (const Case& c : cases) {
        MapWriter::Map map;
        map.width = map.height = 2000;
        MapWriter::AddLayer(map, "player", c.parallax, c.parallax);
        TestSupport::LevelHarness harness;
        std::string error;
        ASSERT_TRUE(harness.Load(map, 1000, 600, &error)) << error;
        const cViewGrid* grid = FindPlayerLayer(&harness.World())->GetGrid();
        ASSERT_NE(grid, nullptr);
        const std::string what = "parallax " + std::to_string(c.parallax);
        EXPECT_EQ(grid->CellWidth(), c.cell) << what;
        EXPECT_EQ(grid->CellHeight(), c.cell) << what;
        EXPECT_EQ(grid->Columns(), c.columns) << what;
        EXPECT_EQ(grid->Rows(), c.columns) << what;
        auto expectRange = [&](const CellRange& got, const CellRange& want, const char* when) {
            EXPECT_EQ(got.column0, want.column0) << what << " " << when;
            EXPECT_EQ(got.row0, want.row0) << what << " " << when;
            EXPECT_EQ(got.column1, want.column1) << what << " " << when;
            EXPECT_EQ(got.row1, want.row1) << what << " " << when;
        };
        expectRange(grid->Current(), c.seen, "at (1000, 600)");
        harness.MoveView(0, 0);
        expectRange(grid->Current(), c.start, "at (0, 0)");
        // The range from before the move is kept because newly visible cells are found by
        // comparing the two.
        expectRange(ViewGridTestAccess::Previous(*grid), c.seen, "kept from (1000, 600)");
    }
}

TEST(WorldView, RectanglesIntersectTheViewByItsEdgeRules)
{
    // The view from (0, 0) to (800, 600). A rectangle touching the left or
    // top edge from outside is out, one starting on it is in; one starting
    // on the right or bottom edge is out.
    cWorld world;
    world.PlaceViewEdges(0, 0, 800, 600);
    struct Span {
        float lo, hi;
        bool in;
    };
    // A span is in when its end lies beyond 0 and its start before 800: -20 to 0 fails the first,
    // 800 to 820 the second, and -20 to 900 passes both.
    const Span across[] = {{-20, 0, false},   {-20, 0.5f, true}, {0, 10, true},   {799, 820, true},
                           {800, 820, false}, {-20, 900, true},  {900, 950, false}, {-50, -10, false}};
    const Span down[] = {{-20, 0, false},   {-20, 0.5f, true}, {0, 10, true},    {599, 620, true},
                         {600, 620, false}, {-20, 900, true},  {700, 750, false}, {-50, -10, false}};
    // The other axis stays at 100 to 200, well inside the view, so the tested axis alone decides.
    for (const Span& x : across)
        EXPECT_EQ(RectIntersectsView(&world, {x.lo, 100}, {x.hi, 200}), x.in) << "x " << x.lo << ".." << x.hi;
    for (const Span& y : down)
        EXPECT_EQ(RectIntersectsView(&world, {100, y.lo}, {200, y.hi}), y.in) << "y " << y.lo << ".." << y.hi;
}

TEST_F(World, OneTickRunsTheSlotsInTheFixedOrder)
{
    // Must come before Load, whose reset makes the particle system.
    SetWorldParticlesMaker(&MakeLoggedParticles);
    const uint16_t runner = Proto(kRecorder, true, true);
    const uint16_t always = Proto(kRecorder, true, true, true);
    MapWriter::AddObject(map, runner, player, 10, 0, 10, 10);
    MapWriter::AddObject(map, runner, player, 20, 0, 10, 10);
    MapWriter::AddObject(map, always, player, 900, 900, 10, 10);  // far outside the view
    MapWriter::AddObject(map, runner, player, 950, 950, 10, 10);  // out of range
    Load();
    harness.Tick();
    // Activate, update and post run object by object; the moves and then the advances are separate
    // passes over the objects. The always updated one gets its update only, after these passes,
    // and the object at 950 gets nothing. The particles come last, with the view's left and top
    // edges negated as their offset.
    const std::vector<std::string> expected = {
        "activate 10", "update 10", "post 10", "activate 20", "update 20", "post 20",
        "move 10", "move 20", "advance 10", "advance 20", "update 900",
        "particles offset 400 300", "particles update"};
    EXPECT_EQ(gLog, expected);
    gLog.clear();
    harness.Tick();
    const std::vector<std::string> second = {
        "update 10", "post 10", "update 20", "post 20", "move 10", "move 20", "advance 10", "advance 20",
        "update 900", "particles offset 400 300", "particles update"};
    EXPECT_EQ(gLog, second);
}

TEST_F(World, ResetMakesTheParticleSystemAndTheDrawPutsItAfterThePlayerLayer)
{
    SetWorldParticlesMaker(&MakeLoggedParticles);
    // Added after the player layer, hence drawn after it. Its object is added first, so the
    // expected order cannot come from the order of objects.
    const int32_t front = MapWriter::AddLayer(map, "front");
    const uint16_t sprite = Proto(kRecorder, false, false);
    MapWriter::AddObject(map, sprite, front, 1, 0, 10, 10);
    MapWriter::AddObject(map, sprite, player, 2, 0, 10, 10);
    std::string error;
    // Not the fixture's Load, which would clear the entry the maker logs.
    ASSERT_TRUE(harness.Load(map, 100, 50, &error)) << error;
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "particles 250 5000"), 1);
    gLog.clear();
    {
        WorldTest::RecordingPass pass;
        DrawWorld(5, 7, &harness.World());
    }
    EXPECT_EQ(gLog, (std::vector<std::string>{"draw 2", "particles draw", "draw 1"}));
    EXPECT_EQ(gViewOriginX, 5.0f);
    EXPECT_EQ(gViewOriginY, 7.0f);
    EXPECT_EQ(gViewCenterX, 100.0f);
    EXPECT_EQ(gViewCenterY, 50.0f);
    EXPECT_EQ(gViewWidth, 800.0f);
    EXPECT_EQ(gViewHalfHeight, 300.0f);
}

// A view that moves is published at once, not by the next draw: code that
// runs between frames (the pointer's steering, flying pickups) maps through
// the same view whether frames were drawn or skipped.
TEST_F(World, MovingTheViewPublishesItBeforeAnyDraw)
{
    Load();
    // Loading may have set these already, so they are zeroed to show that SetViewRect itself fills
    // them in.
    gViewCenterX = gViewCenterY = gViewWidth = gViewHalfHeight = 0.0f;
    SetViewRect(&harness.World(), 320.0f, -40.0f);
    EXPECT_EQ(gViewCenterX, 320.0f);
    EXPECT_EQ(gViewCenterY, -40.0f);
    EXPECT_EQ(gViewWidth, 800.0f);
    EXPECT_EQ(gViewHalfHeight, 300.0f);
}

TEST_F(World, AFolderWhoseChildComesIntoRangeActivatesAsAWhole)
{
    const uint16_t folder = MapWriter::AddProto(map, kTypeFolder);
    const uint16_t child = Proto(kRecorder, false, true);
    const uint16_t moving = Proto(kRecorder, true, true);
    MapWriter::AddObject(map, folder, -1, 0, 0, 0, 0);
    MapWriter::AddObject(map, child, player, 100, 0, 10, 10);    // in view
    MapWriter::AddObject(map, child, player, 1500, 0, 10, 10);   // far away, not listed by the view
    MapWriter::AddObject(map, moving, player, 1600, 0, 10, 10);  // dynamic: listed from the start
    // Entries 1 to 3 are the children; parent 1 is the number of entry 0, the folder.
    for (size_t i = 1; i < 4; ++i)
        map.objects[i].header.parent = 1;
    Load();
    cWorld& world = harness.World();
    EXPECT_EQ(world.GetActiveList().count, 2u);
    // The child at 100 comes into range and takes the folder with it, which activates the other
    // children although they are far outside the view. The child at 1500, listed only now, is
    // still updated in this tick.
    harness.Tick();
    for (uint32_t n = 1; n <= 4; ++n)
        EXPECT_TRUE(Object(n)->HasFlag(INSTANCE_ACTIVE)) << n;
    for (const char* name : {"1500", "1600"}) {
        EXPECT_EQ(std::count(gLog.begin(), gLog.end(), std::string("activate ") + name), 1) << name;
        EXPECT_EQ(std::count(gLog.begin(), gLog.end(), std::string("update ") + name), 1) << name;
    }
    // Every child is in the update list once.
    EXPECT_EQ(world.GetActiveList().count, 3u);
    cLayer* layer = FindPlayerLayer(&world);
    EXPECT_EQ(layer->GetDrawList().count, 3u);
}

TEST_F(World, SpawnedObjectsJoinWhenEnabledAndDieTheSameTickWhenNot)
{
    Load();
    cWorld& world = harness.World();
    const uint32_t before = world.GetObjectList().count;
    cInstance* kept = SpawnObject(kRecorder, &world);
    cInstance* dropped = SpawnObject(kRecorder, &world);
    EXPECT_TRUE(kept->HasFlag(INSTANCE_SPAWNED));
    EXPECT_FALSE(kept->HasFlag(INSTANCE_ENABLED));
    EXPECT_EQ(kept->GetProto()->type, kRecorder);
    EXPECT_EQ(kept->GetProto()->imageName[0], 0);
    // Enabling is what lets a spawned object join; the other one is left as it came.
    InstanceFields(kept).flags |= INSTANCE_ENABLED;
    InstanceFields(kept).layer = FindPlayerLayer(&world);
    // Has a layer too, so its absence from the draw list comes only from not being enabled.
    InstanceFields(dropped).layer = kept->GetDrawLayer();
    // Taken while both objects live. After the tick dropped points to a deleted object: its handle
    // yields null, and the raw pointer serves only as a value to look up.
    const cObjectHandle keptHandle(kept), droppedHandle(dropped);
    harness.Tick();
    EXPECT_EQ(droppedHandle.Get(), nullptr);
    EXPECT_EQ(keptHandle.Get(), kept);
    EXPECT_EQ(world.GetObjectList().count, before + 1);
    EXPECT_EQ(world.GetObjectList().At<cInstance>(before), kept);
    EXPECT_EQ(world.GetSpawnQueue().count, 0u);
    EXPECT_EQ(FindObject(kept->GetDrawLayer()->GetDrawList(), kept), 0);
    EXPECT_EQ(FindObject(kept->GetDrawLayer()->GetDrawList(), dropped), -1);
}

TEST_F(World, DisabledObjectsLeaveTheListsAtTheEndOfTheirTick)
{
    const uint16_t quitterStatic = Proto(kQuitter, false, true);
    const uint16_t quitterDynamic = Proto(kQuitter, true, true);
    MapWriter::AddObject(map, quitterStatic, player, 10, 0, 10, 10);
    MapWriter::AddObject(map, quitterDynamic, player, 20, 0, 10, 10);
    Load();
    cWorld& world = harness.World();
    ASSERT_EQ(world.GetActiveList().count, 2u);
    cInstance* spawned = SpawnObject(kQuitter, &world);
    InstanceFields(spawned).x = 30;
    InstanceFields(spawned).flags |= INSTANCE_ENABLED;
    spawned->GetProto()->flags |= PROTO_DYNAMIC | PROTO_UPDATED;
    // Joining comes after the updates of this tick, so the spawned quitter has not yet run and
    // disabled itself.
    harness.Tick();  // the spawned one joins
    ASSERT_EQ(world.GetActiveList().count, 2u);  // the static one left, the dynamic map object stays
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "remove 10"), 1);
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "remove 20"), 0);
    const cObjectHandle handle(spawned);
    gLog.clear();
    harness.Tick();  // it updates, disables itself and is deleted
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "remove 30"), 1);
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_EQ(world.GetActiveList().count, 1u);
    EXPECT_EQ(FindObject(world.GetObjectList(), spawned), -1);
}

TEST_F(World, StaticObjectsEnterAndLeaveTheDrawListsWithTheView)
{
    const uint16_t sprite = Proto(kRecorder, false, false);
    MapWriter::AddObject(map, sprite, player, 0, 0, 10, 10);
    MapWriter::AddObject(map, sprite, player, 900, 0, 10, 10);  // in the last column
    Load();
    cLayer* layer = FindPlayerLayer(&harness.World());
    EXPECT_EQ(layer->GetDrawList().count, 1u);
    EXPECT_TRUE(Object(1)->HasFlag(INSTANCE_LISTED));
    // The view now covers x 600 to 1400. Its first column is (600 + 1024) / 256 = 6; the object at
    // 0 lies in column 4 and drops out, the one at 900 in column 7 comes in.
    harness.MoveView(1000, 0);
    ASSERT_EQ(layer->GetDrawList().count, 1u);
    EXPECT_EQ(layer->GetDrawList().At<cInstance>(0), Object(2));
    EXPECT_FALSE(Object(1)->HasFlag(INSTANCE_LISTED));
}

TEST_F(World, StaticObjectsSharingAnEdgeCellWithTheViewStayListed)
{
    // Cells of 256 on a grid of 8 x 8; the view at (0, 0) sees columns and
    // rows 2 to 5 (-512 to 511). Ranges are inclusive: an object reaching
    // into the first or last visible column or row is in view.
    const uint16_t sprite = Proto(kRecorder, false, false);
    // (500 + 1024) / 256 = 5.95 and (520 + 1024) / 256 = 6.03, so only its first column is one the
    // view sees.
    MapWriter::AddObject(map, sprite, player, 500, 0, 20, 10);    // columns 5-6
    MapWriter::AddObject(map, sprite, player, -530, 0, 30, 10);   // columns 1-2
    MapWriter::AddObject(map, sprite, player, 0, 500, 10, 20);    // rows 5-6
    MapWriter::AddObject(map, sprite, player, 0, -530, 10, 30);   // rows 1-2
    MapWriter::AddObject(map, sprite, player, 520, 0, 10, 10);    // column 6 only
    Load();
    EXPECT_EQ(Object(1)->GetCellX0(), 5);
    EXPECT_EQ(Object(2)->GetCellX1(), 2);
    EXPECT_EQ(Object(3)->GetCellY0(), 5);
    EXPECT_EQ(Object(4)->GetCellY1(), 2);
    for (int move = 0; move < 2; ++move) {
        for (uint32_t number = 1; number <= 4; ++number)
            EXPECT_TRUE(Object(number)->HasFlag(INSTANCE_LISTED)) << number << " after " << move << " moves";
        EXPECT_FALSE(Object(5)->HasFlag(INSTANCE_LISTED)) << move << " moves";
        harness.MoveView(1, 1);  // the same cells: nothing enters, the listed ones are tested again
    }
    EXPECT_EQ(FindPlayerLayer(&harness.World())->GetDrawList().count, 4u);
}

TEST_F(World, AnUpdatedStaticObjectStaysListedUntilTheRangeTestDeactivatesIt)
{
    const uint16_t runner = Proto(kRecorder, false, true);
    MapWriter::AddObject(map, runner, player, 100, 0, 10, 10);
    Load();
    cWorld& world = harness.World();
    cLayer* layer = FindPlayerLayer(&world);
    harness.Tick();
    // An active object is not dropped when its cells go out of view, so both lists keep it until
    // it has been deactivated.
    harness.MoveView(1000, 0);  // its cells leave the view while it runs
    EXPECT_EQ(layer->GetDrawList().count, 1u);
    EXPECT_EQ(world.GetActiveList().count, 1u);
    gLog.clear();
    harness.Tick();  // the range test stops it
    // The range test comes before the update, so the tick logs no update for it.
    EXPECT_EQ(gLog, (std::vector<std::string>{"deactivate 100"}));
    EXPECT_EQ(layer->GetDrawList().count, 1u);
    harness.Tick();  // the next view move drops it
    EXPECT_EQ(layer->GetDrawList().count, 0u);
    EXPECT_EQ(world.GetActiveList().count, 0u);
    EXPECT_FALSE(Object(1)->HasFlag(INSTANCE_LISTED));
}

TEST_F(World, OnlyStaticObjectsWithoutALayerStayOutAndWideGridsKeepTheirColumns)
{
    // Wide enough for column numbers above 255: 153600 / 256 + 1 = 601 columns.
    map.width = 256 * 600;
    const uint16_t updated = Proto(kRecorder, false, true);
    const uint16_t moving = Proto(kRecorder, true, true);
    const uint16_t sprite = Proto(kRecorder, false, false);
    const uint16_t folder = MapWriter::AddProto(map, kTypeFolder, {MapWriter::Byte(PROP_UPDATED, 1)});
    MapWriter::AddObject(map, updated, -1, 0, 0, 10, 10);         // static, no layer
    MapWriter::AddObject(map, sprite, player, 76000, 0, 10, 10);  // column 597 of 601
    MapWriter::AddObject(map, moving, -1, 5, 0, 10, 10);          // dynamic, no layer
    MapWriter::AddObject(map, folder, player, 0, 0, 0, 0);        // an updated folder
    Load();
    cWorld& world = harness.World();
    EXPECT_EQ(Object(1)->GetDrawLayer(), nullptr);
    EXPECT_FALSE(Object(1)->HasFlag(INSTANCE_LISTED));
    // The grid starts at -76928, half of 601 * 256, so x 76000 falls in column (76000 + 76928) /
    // 256 = 597.
    EXPECT_EQ(Object(2)->GetCellX0(), 597);
    EXPECT_FALSE(Object(2)->HasFlag(INSTANCE_LISTED));
    harness.MoveView(76000, 0);
    EXPECT_TRUE(Object(2)->HasFlag(INSTANCE_LISTED));
    harness.MoveView(0, 0);
    // The dynamic layerless object and the folder are listed from the start.
    ASSERT_EQ(world.GetActiveList().count, 2u);
    EXPECT_EQ(world.GetActiveList().At<cInstance>(0), Object(3));
    EXPECT_EQ(world.GetActiveList().At<cInstance>(1), Object(4));
    cLayer* layer = FindPlayerLayer(&world);
    // Only the folder: the dynamic object has no layer to be drawn in, and the other two are not
    // listed.
    ASSERT_EQ(layer->GetDrawList().count, 1u);
    EXPECT_EQ(layer->GetDrawList().At<cInstance>(0), Object(4));
    harness.Tick();  // the static layerless object is never listed nor updated, the dynamic one is
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "update 0"), 0);
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "update 5"), 1);
}

TEST_F(World, ObjectOutlinesFindAndSwitchOffTheirTerrainSegments)
{
    std::vector<MapWriter::Property> flags = {MapWriter::Byte(PROP_DYNAMIC, 1), MapWriter::Byte(PROP_UPDATED, 1),
                                              MapWriter::Byte(PROP_SWITCHABLE_EDGES, 1)};
    const uint16_t plate = MapWriter::AddProto(map, kRecorder, flags);
    MapWriter::AddObject(map, plate, player, 100, 0, 50, 20);
    map.segments.push_back({100, 0, 150, 0, 0, SEGMENT_SOLID | SEGMENT_SWITCHABLE, 0});  // its top edge
    map.segments.push_back({100, 40, 150, 40, 0, SEGMENT_SOLID | SEGMENT_SWITCHABLE, 0});  // not on it
    Load();
    cWorld& world = harness.World();
    cInstance* object = Object(1);
    // The corners are position plus size, with y growing downwards: 100 + 50 = 150 and 0 + 20 =
    // 20. Point 2 is the bottom-right one.
    const ObjectQuad quad = BuildObjectQuad(object);
    EXPECT_EQ(quad.left, 100.0f);
    EXPECT_EQ(quad.bottom, 20.0f);
    EXPECT_EQ(quad.points[2].x, 150.0f);
    EXPECT_EQ(quad.points[2].y, 20.0f);
    // Every edge of the outline is owned whichever way round the segment
    // runs; a diagonal or a shorter piece is not an edge.
    struct Edge {
        float x0, y0, x1, y1;
        bool owned;
    } edges[] = {
        {150, 0, 100, 0, true},   {100, 0, 150, 0, true},     // top
        {100, 20, 150, 20, true}, {150, 20, 100, 20, true},   // bottom
        {100, 0, 100, 20, true},  {100, 20, 100, 0, true},    // left
        {150, 20, 150, 0, true},  {150, 0, 150, 20, true},    // right
        {100, 0, 150, 20, false}, {100, 0, 140, 0, false},
    };
    // Both endpoints must match an edge's corners: 100 to 140 lies on the top edge but ends short
    // of 150, so nothing owns it.
    for (const Edge& e : edges)
        EXPECT_EQ(FindSegmentOwner(e.x0, e.y0, e.x1, e.y1, &world), e.owned ? object : nullptr)
            << e.x0 << "," << e.y0 << " to " << e.x1 << "," << e.y1;
    // Sets a flag and leaves the segments in place, so their indices stay valid.
    DisableObjectCollision(object, &world);
    EXPECT_TRUE(world.GetCollisionGrid().Segments()[0].flags & SEGMENT_OFF);
    EXPECT_FALSE(world.GetCollisionGrid().Segments()[1].flags & SEGMENT_OFF);
}

TEST_F(World, StaticCoinsAreCollectedByTheirOrderNumbers)
{
    const uint16_t coin = Proto(kTypeStaticCoin, false, false);
    for (int i = 0; i < 4; ++i)
        MapWriter::AddObject(map, coin, player, float(i), 0, 10, 10);
    Load();
    // Ascending these read 0, 2, 5, 5, that is objects 4, 2, 1, 3. The two with 5 keep the order
    // they have in the world.
    const uint16_t orders[] = {5, 2, 5, 0};
    for (uint32_t n = 1; n <= 4; ++n)
        StaticCoinOf(static_cast<cStaticCoin*>(Object(n))).orderNumber = orders[n - 1];
    cPtrList list;
    CollectStaticCoins(list, &harness.World());
    ASSERT_EQ(list.count, 4u);
    const cInstance* expected[] = {Object(4), Object(2), Object(1), Object(3)};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(list.At<cInstance>(i), expected[i]) << i;
}

TEST_F(World, EnablingLeavesRainCoinsAndHelpersFindTheHeroAndPlayerLayer)
{
    // With this set the map's static coin stays disabled after loading, while the hero is enabled.
    map.settings[5] = 3;  // coins per rain
    const uint16_t coin = Proto(kTypeStaticCoin, false, false);
    const uint16_t hero = Proto(kTypeHero, true, false);
    MapWriter::AddObject(map, coin, player, 0, 0, 10, 10);
    MapWriter::AddObject(map, hero, player, 0, 0, 10, 10);
    Load();
    EXPECT_FALSE(Object(1)->HasFlag(INSTANCE_ENABLED));
    EXPECT_TRUE(Object(2)->HasFlag(INSTANCE_ENABLED));
    EXPECT_EQ(FindHero(&harness.World()), Object(2));
    EXPECT_EQ(FindPlayerLayer(&harness.World()), harness.World().GetLayers().At<cLayer>(0));
}
