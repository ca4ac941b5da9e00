#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/world/folder.hpp"
#include "game/world/layer.hpp"
#include "game/world/world.hpp"
#include "tests/support/folder_test_access.hpp"
#include "tests/support/layer_test_access.hpp"
#include "tests/support/world_draw.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/world_test_access.hpp"

namespace {

// A child with a centre, a sort key and a record of impacts and activations.
class Child : public cDynamic {
public:
    Child(float cx, float cy, uint32_t key = 0, int16_t type = kTypeWarrior) : key(key)
    {
        cProto p(type);
        Setup(nullptr, &p);
        x = cx;
        y = cy;
        flags = INSTANCE_ENABLED;
    }
    uint32_t GetSortKey() override { return key; }
    bool OnImpact(float force, cInstance*, const vec2&, uint8_t flag) override
    {
        impacts.push_back(force + flag * 1000);
        return false;
    }
    void Activate() override { ++activations; }
    void Draw() override { ++draws; }

    uint32_t key;
    std::vector<float> impacts;
    int activations = 0;
    int draws = 0;
};

// A way point: a child that carries its path segment length.
class WayPoint : public Child, public cPathPoint {
public:
    WayPoint(float cx, float cy, float length) : Child(cx, cy) { segmentLength = length; }
    cPathPoint* AsWayPoint() override { return this; }
};

std::vector<float> CentresX(cFolder& folder)
{
    std::vector<float> xs;
    for (uint32_t i = 0; i < folder.GetChildren().count; ++i)
        xs.push_back(folder.GetChildren().At<cInstance>(i)->GetCenter().x);
    return xs;
}

}  // namespace

TEST(Folder, SortModesPlaceNewChildrenAfterEqualOnes)
{
    cFolder byX;
    FolderTestAccess::SortMode(byX) = FOLDER_SORT_CENTER_X;
    Child a(30, 0), b(10, 0), c(20, 0), d(10, 0);
    for (Child* child : {&a, &b, &c, &d})
        byX.AddChild(child);
    EXPECT_EQ(CentresX(byX), (std::vector<float>{10, 10, 20, 30}));
    EXPECT_EQ(byX.GetChildren().At<cInstance>(0), &b);  // the second 10 after the first
    EXPECT_EQ(byX.GetChildren().At<cInstance>(1), &d);
    EXPECT_EQ(d.GetParent(), &byX);

    cFolder byY, byKey, appended;
    FolderTestAccess::SortMode(byY) = FOLDER_SORT_CENTER_Y;
    FolderTestAccess::SortMode(byKey) = FOLDER_SORT_KEY;
    Child k1(0, 5, 0x80000000u), k2(0, -5, 2), k3(0, 0, 2);
    for (Child* child : {&k1, &k2, &k3}) {
        byY.AddChild(child);
        byKey.AddChild(child);
        appended.AddChild(child);
    }
    EXPECT_EQ(byY.GetChildren().At<cInstance>(0), &k2);
    EXPECT_EQ(byY.GetChildren().At<cInstance>(2), &k1);
    // Keys compare unsigned: 0x80000000 is the largest.
    EXPECT_EQ(byKey.GetChildren().At<cInstance>(0), &k2);
    EXPECT_EQ(byKey.GetChildren().At<cInstance>(1), &k3);
    EXPECT_EQ(byKey.GetChildren().At<cInstance>(2), &k1);
    EXPECT_EQ(appended.GetChildren().At<cInstance>(0), &k1);
}

TEST(Folder, MovesAndHitsItsWholeTree)
{
    cFolder outer, inner;
    outer.Setup(nullptr, nullptr);
    inner.Setup(nullptr, nullptr);
    InstanceFields(inner).x = 1;
    Child a(10, 10), b(-4, 3);
    outer.AddChild(&a);
    outer.AddChild(&inner);
    inner.AddChild(&b);
    outer.SetPosition(5, -2);
    EXPECT_EQ(a.GetX(), 15.0f);
    EXPECT_EQ(a.GetY(), 8.0f);
    EXPECT_EQ(inner.GetX(), 6.0f);
    EXPECT_EQ(b.GetX(), 1.0f);
    EXPECT_EQ(b.GetY(), 1.0f);

    // Impacts reach every child with flag 0; the folder always reports true.
    EXPECT_TRUE(outer.OnImpact(-2, nullptr, {0, 0}, 1));
    EXPECT_EQ(a.impacts, std::vector<float>{-2});
    EXPECT_EQ(b.impacts, std::vector<float>{-2});
    cFolder empty;
    EXPECT_TRUE(empty.OnImpact(-1, nullptr, {0, 0}, 1));
    EXPECT_FALSE(empty.IsNonEmpty());
    EXPECT_TRUE(outer.IsNonEmpty());
    EXPECT_EQ(outer.AsFolder(), &outer);
}

TEST(Folder, PropertiesInitAndLayer)
{
    cProto mapProto(kTypeFolder);
    mapProto.flags = PROTO_DYNAMIC | PROTO_UPDATED;
    cFolder folder;
    EXPECT_FALSE(folder.GetProtoCopy().flags & PROTO_DYNAMIC);
    folder.Setup(nullptr, &mapProto);
    std::vector<uint8_t> bytes = {48, 0, 3, 2, 47, 0, 3, 9, 39, 0, 1, 0, 0, 0x20, 0x41};
    cTransferBuffer buffer;
    buffer.data = bytes.data();
    buffer.capacity = int32_t(bytes.size());
    EXPECT_TRUE(ReadPropertyBlock(buffer.capacity, &buffer, &folder));
    EXPECT_EQ(FolderTestAccess::SortMode(folder), FOLDER_SORT_CENTER_Y);
    EXPECT_EQ(FolderTestAccess::ExtraByte(folder), 9);
    EXPECT_EQ(folder.GetX(), 10.0f);

    InstanceTestAccess::ProtoCopy(folder).flags = 0;
    folder.Init();
    EXPECT_TRUE(folder.GetProtoCopy().flags & PROTO_DYNAMIC);

    cLayer layer;
    Child noLayer(0, 0), inLayer(0, 0);
    InstanceFields(inLayer).layer = &layer;
    folder.AddChild(&noLayer);
    EXPECT_EQ(folder.GetLayer(), nullptr);
    folder.AddChild(&inLayer);
    EXPECT_EQ(folder.GetLayer(), &layer);
}

TEST(Folder, ActivationListsAndActivatesEnabledChildren)
{
    cWorld world;
    cLayer layer;
    cFolder folder, sub;
    sub.Setup(&world, nullptr);
    InstanceTestAccess::ProtoCopy(sub).type = kTypeFolder;
    InstanceFields(sub).flags = INSTANCE_ENABLED | INSTANCE_ACTIVE;
    Child listed(0, 0), fresh(0, 0), off(0, 0);
    InstanceFields(listed).flags |= INSTANCE_LISTED | INSTANCE_ACTIVE;
    InstanceFields(off).flags = 0;
    for (Child* c : {&listed, &fresh, &off}) {
        InstanceFields(c).world = &world;
        InstanceFields(c).layer = &layer;
        InstanceTestAccess::ProtoCopy(c).flags = PROTO_UPDATED;
        folder.AddChild(c);
    }
    folder.AddChild(&sub);
    // A light (type 10, below the plain sprites' 200) already active, and a
    // disabled one.
    Child light(0, 0, 0, kTypeOmni), darkLight(0, 0, 0, kTypeOmni);
    InstanceFields(light).flags |= INSTANCE_ACTIVE;
    InstanceFields(darkLight).flags = 0;
    folder.AddChild(&light);
    folder.AddChild(&darkLight);
    folder.Activate();
    EXPECT_EQ(light.activations, 1);
    EXPECT_EQ(darkLight.activations, 0);
    // The fresh child is listed (draw list and update list) and activated.
    EXPECT_EQ(fresh.GetFlags(), INSTANCE_ENABLED | INSTANCE_LISTED | INSTANCE_ACTIVE);
    EXPECT_EQ(fresh.activations, 1);
    EXPECT_EQ(layer.GetDrawList().count, 1u);
    EXPECT_EQ(world.GetActiveList().count, 1u);
    EXPECT_EQ(listed.activations, 0);
    EXPECT_EQ(off.activations, 0);
    EXPECT_EQ(off.GetFlags(), 0);
    // A sub-folder or light is activated again although it was active.
    folder.Activate();
    EXPECT_EQ(light.activations, 2);
    EXPECT_EQ(darkLight.activations, 0);
    EXPECT_TRUE(light.HasFlag(INSTANCE_ACTIVE));
    EXPECT_EQ(fresh.activations, 1);
    EXPECT_EQ(layer.GetDrawList().count, 1u);
}

TEST(Folder, RangeIsAnyChildsRange)
{
    cWorld world;
    world.PlaceViewEdges(0, world.GetViewTop(), 100, world.GetViewBottom());
    cFolder folder;
    Child far(500, 10), near(50, 10);
    for (Child* c : {&far, &near}) {
        InstanceFields(c).world = &world;
        InstanceFields(c).width = InstanceFields(c).height = 4;
        c->Init();
    }
    folder.AddChild(&far);
    EXPECT_FALSE(folder.IsInRange());
    folder.AddChild(&near);
    EXPECT_TRUE(folder.IsInRange());
}

TEST(FolderPath, PointAtDistanceWalksTheSegments)
{
    cFolder path;
    WayPoint a(0, 0, 10), b(10, 0, 5), c(10, 5, 0);
    for (WayPoint* p : {&a, &b, &c})
        path.AddChild(p);
    struct Case {
        float distance;
        uint8_t result;
        float x, y, distanceAfter;
    } cases[] = {
        {-3, PATH_POINT_AT_START, 0, 0, 0},   {0, PATH_POINT_AT_START, 0, 0, 0}, {4, PATH_POINT_ON_PATH, 4, 0, 4},
        {10, PATH_POINT_ON_PATH, 10, 0, 10},  // the second segment's start lies on it
        {12, PATH_POINT_ON_PATH, 10, 2, 12},  {15, PATH_POINT_BEYOND_END, 10, 5, 15},
        {99, PATH_POINT_BEYOND_END, 10, 5, 15},
    };
    for (const Case& c : cases) {
        float distance = c.distance;
        vec2 point;
        EXPECT_EQ(PathPointAtDistance(distance, &path, point), c.result) << c.distance;
        EXPECT_EQ(point.x, c.x) << c.distance;
        EXPECT_EQ(point.y, c.y) << c.distance;
        EXPECT_EQ(distance, c.distanceAfter) << c.distance;
    }
    cFolder empty;
    float distance = 5;
    vec2 point{1, 1};
    EXPECT_EQ(PathPointAtDistance(distance, &empty, point), PATH_POINT_AT_START);
    EXPECT_EQ(distance, 0.0f);
}

TEST(FolderPath, DistanceOfPointFindsTheClosestCandidate)
{
    cFolder path;
    WayPoint a(0, 0, 10), b(10, 0, 5), c(10, 5, 0);
    for (WayPoint* p : {&a, &b, &c})
        path.AddChild(p);
    float distance = -1;
    EXPECT_TRUE(PathDistanceOfPoint(&path, {4, 0.5f}, distance));
    EXPECT_EQ(distance, 4.0f);
    EXPECT_TRUE(PathDistanceOfPoint(&path, {10.2f, 3}, distance));
    EXPECT_EQ(distance, 13.0f);
    // On the path means a squared distance below 1.
    for (float off : {0.5f, 0.99f, 1.0f, 1.5f, 1.99f}) {
        EXPECT_EQ(PathDistanceOfPoint(&path, {4, off}, distance), off < 1.0f) << off;
        EXPECT_EQ(distance, 4.0f) << off;
    }
    // Far beside the path: false, but the along-path distance is reported.
    EXPECT_FALSE(PathDistanceOfPoint(&path, {6, 40}, distance));
    EXPECT_NEAR(distance, 10 + 40.0f, 1e-4);  // the second segment's line, unclamped

    // A point as far from both segments' lines: the earlier candidate stays
    // (a later one wins only when strictly closer).
    cFolder turn;
    WayPoint p0(0, 0, 10), p1(10, 0, 10), p2(10, -10, 0);
    for (WayPoint* p : {&p0, &p1, &p2})
        turn.AddChild(p);
    EXPECT_FALSE(PathDistanceOfPoint(&turn, {4, -6}, distance));
    EXPECT_EQ(distance, 4.0f);  // not 10 + 6 along the second

    cFolder single;
    single.AddChild(&a);
    EXPECT_TRUE(PathDistanceOfPoint(&single, {100, 100}, distance));
    EXPECT_EQ(distance, 0.0f);
    cFolder empty;
    EXPECT_FALSE(PathDistanceOfPoint(&empty, {0, 0}, distance));
}

TEST(FolderPath, ASegmentStoredWithoutLengthIsWalkedAlongItsUnitDirection)
{
    // The points stood together when the lengths were taken and have moved
    // apart since: the segment's stored length is 0.
    cFolder path;
    WayPoint a(0, 0, 0), b(10, 0, 0);
    for (WayPoint* p : {&a, &b})
        path.AddChild(p);
    float distance = -1;
    EXPECT_TRUE(PathDistanceOfPoint(&path, {4, 0.5f}, distance));
    EXPECT_EQ(distance, 4.0f);
    // Points that still coincide: the candidate is the point itself.
    cFolder together;
    WayPoint c(5, 5, 0), d(5, 5, 0);
    together.AddChild(&c);
    together.AddChild(&d);
    EXPECT_TRUE(PathDistanceOfPoint(&together, {5.5f, 5}, distance));
    EXPECT_FALSE(PathDistanceOfPoint(&together, {8, 5}, distance));

    // Any stored length above 0.0001 divides the step, also one below 1:
    // with the points 1 apart, half the stored length along is halfway.
    for (float length : {0.5f, 0.01f, 0.001f, 2.0f}) {
        cFolder moved;
        WayPoint e(0, 0, length), f(1, 0, 0);
        moved.AddChild(&e);
        moved.AddChild(&f);
        float along = length / 2;
        vec2 point;
        EXPECT_EQ(PathPointAtDistance(along, &moved, point), PATH_POINT_ON_PATH) << length;
        EXPECT_FLOAT_EQ(point.x, 0.5f) << length;
    }
}

TEST(Layer, HeaderNamesItsMembersAndDrawsTheEnabledOnes)
{
    cWorld world;
    Child a(0, 0), b(0, 0);
    PushObject(WorldTestAccess::ObjectList(world), &a);
    PushObject(WorldTestAccess::ObjectList(world), &b);
    cLayer layer;
    layer.Setup(&world, nullptr);
    std::vector<uint8_t> bytes(30, 0);
    for (char ch : std::string("player"))
        bytes.push_back(uint8_t(ch));
    for (uint8_t v : {0, 3, 0, 2, 0, 9, 0, 1, 0})  // NUL, 3 members: 2, 9 (none), 1
        bytes.push_back(v);
    cTransferBuffer buffer;
    buffer.data = bytes.data();
    buffer.capacity = int32_t(bytes.size());
    layer.ReadHeader(&buffer);
    EXPECT_STREQ(layer.GetName(), "player");
    EXPECT_EQ(a.GetDrawLayer(), &layer);
    EXPECT_EQ(b.GetDrawLayer(), &layer);
    EXPECT_EQ(layer.GetDrawList().count, 0u);  // members are not listed here
    EXPECT_EQ(layer.GetLayer(), &layer);

    PushObject(LayerTestAccess::DrawList(layer), &a);
    PushObject(LayerTestAccess::DrawList(layer), &b);
    InstanceFields(b).flags = 0;
    layer.Draw();
    EXPECT_EQ(a.draws, 1);
    EXPECT_EQ(b.draws, 0);
    // The objects are the test's, not the world's to delete.
    WorldTestAccess::ObjectList(world).count = 0;
}

TEST(Layer, ParallaxIsReadExactlyAndMemberListsAreBounded)
{
    cLayer layer;
    layer.Setup(nullptr, nullptr);
    EXPECT_EQ(layer.GetParallaxX(), 1.0f);
    std::vector<uint8_t> bytes = {49, 0, 4, 0, 0, 0, 0x3F, 50, 0, 4, 0xCD, 0xCC, 0x4C, 0x3F};
    cTransferBuffer buffer;
    buffer.data = bytes.data();
    buffer.capacity = int32_t(bytes.size());
    EXPECT_TRUE(ReadPropertyBlock(buffer.capacity, &buffer, &layer));
    EXPECT_EQ(layer.GetParallaxX(), 0.5f);
    EXPECT_EQ(layer.GetParallaxY(), 0.8f);

    // A member count beyond the file ends the header at the file end.
    std::vector<uint8_t> header(30, 0);
    for (uint8_t v : {uint8_t('a'), uint8_t(0), uint8_t(0xFF), uint8_t(0xFF), uint8_t(1)})
        header.push_back(v);
    cTransferBuffer cut;
    cut.data = header.data();
    cut.capacity = int32_t(header.size());
    layer.ReadHeader(&cut);
    EXPECT_TRUE(cut.failed);
    EXPECT_EQ(cut.position, cut.capacity);
}

TEST(WorldLists, DrawListGroupsImagePairsInIdOrder)
{
    cWorld world;
    cLayer layer;
    auto imageA = WorldTest::SizedImage(4, 4), imageB = WorldTest::SizedImage(4, 4);
    std::vector<std::unique_ptr<Child>> objects;
    // Ids rise in creation order; image pairs A, B, A, B, A (second image on the last).
    for (int i = 0; i < 5; ++i) {
        objects.push_back(std::make_unique<Child>(0, 0));
        Child& o = *objects.back();
        InstanceFields(o).layer = &layer;
        InstanceTestAccess::ProtoCopy(o).image = i % 2 == 0 ? imageA.get() : imageB.get();
        InstanceTestAccess::ProtoCopy(o).image2 = i == 4 ? imageB.get() : nullptr;
    }
    for (int i : {2, 1, 0, 3, 4})
        ListWorldObject(&world, objects[size_t(i)].get());
    std::vector<cInstance*> order;
    for (uint32_t i = 0; i < layer.GetDrawList().count; ++i)
        order.push_back(layer.GetDrawList().At<cInstance>(i));
    EXPECT_EQ(order, (std::vector<cInstance*>{objects[0].get(), objects[2].get(), objects[1].get(),
                                              objects[3].get(), objects[4].get()}));

    // Update and light lists by proto flags.
    Child always(0, 0), light(0, 0, 0, kTypeOmni), plain(0, 0);
    InstanceTestAccess::ProtoCopy(always).flags = PROTO_UPDATED | PROTO_ALWAYS_UPDATED;
    InstanceTestAccess::ProtoCopy(light).flags = PROTO_LIGHT_CHANNEL_2;
    for (Child* c : {&always, &light, &plain})
        ListWorldObject(&world, c);
    EXPECT_EQ(world.GetAlwaysList().count, 1u);
    EXPECT_EQ(world.GetLights().count, 1u);
    EXPECT_EQ(world.GetActiveList().count, 0u);
}

namespace {

// The draw-list rule written out plainly: after the first entry of the
// object's image pair, past the entries of that pair whose id is not
// greater; at the end when the pair is not in the list.
void ReferenceInsert(std::vector<cInstance*>& list, cInstance* object)
{
    auto samePair = [object](const cInstance* entry) {
        return entry->GetProto()->image == object->GetProto()->image && entry->GetProto()->image2 == object->GetProto()->image2;
    };
    size_t i = 0;
    while (i < list.size() && !samePair(list[i]))
        ++i;
    while (i < list.size() && samePair(list[i]) && list[i]->GetId() <= object->GetId())
        ++i;
    list.insert(list.begin() + std::ptrdiff_t(i), object);
}

std::vector<cInstance*> Entries(const cPtrList& list)
{
    std::vector<cInstance*> entries;
    for (uint32_t i = 0; i < list.count; ++i)
        entries.push_back(list.At<cInstance>(i));
    return entries;
}

}  // namespace

TEST(WorldLists, ListingManyAtOnceKeepsTheOneByOneOrder)
{
    auto imageA = WorldTest::SizedImage(4, 4), imageB = WorldTest::SizedImage(4, 4),
         imageC = WorldTest::SizedImage(4, 4);
    Orvo::Image* const images[] = {imageA.get(), imageB.get(), imageC.get()};
    const uint16_t protoFlags[] = {0, PROTO_UPDATED, PROTO_UPDATED | PROTO_ALWAYS_UPDATED, PROTO_LIGHT_CHANNEL_2};
    std::mt19937 random(67);
    auto pick = [&random](int n) { return int(random() % uint32_t(n)); };
    for (int table = 0; table < 400; ++table) {
        SCOPED_TRACE("table " + std::to_string(table));
        cWorld world;
        cLayer layers[2];
        std::vector<cInstance*> drawn[2], always, active, lights;
        std::vector<std::unique_ptr<Child>> objects;
        // Few ids and pairs, so that equal ids and shared pairs are common;
        // some objects have no layer, some are lights.
        const int count = pick(100);
        for (int i = 0; i < count; ++i) {
            objects.push_back(std::make_unique<Child>(0, 0, 0, pick(4) == 0 ? kTypeOmni : kTypeWarrior));
            Child& o = *objects.back();
            InstanceFields(o).id = pick(25);
            InstanceTestAccess::ProtoCopy(o).image = images[pick(3)];
            InstanceTestAccess::ProtoCopy(o).image2 = pick(3) == 0 ? images[pick(3)] : nullptr;
            InstanceTestAccess::ProtoCopy(o).flags = protoFlags[pick(4)];
            InstanceFields(o).layer = pick(8) == 0 ? nullptr : &layers[pick(2)];
        }
        // A prefix is listed one by one, the rest at once; the expectation
        // lists every object one by one.
        const size_t oneByOne = count == 0 ? 0 : size_t(pick(count));
        std::vector<cInstance*> batch;
        for (size_t i = 0; i < objects.size(); ++i) {
            cInstance* o = objects[i].get();
            if (i < oneByOne)
                ListWorldObject(&world, o);
            else
                batch.push_back(o);
            if (o->GetDrawLayer() != nullptr)
                ReferenceInsert(drawn[o->GetDrawLayer() == &layers[1] ? 1 : 0], o);
            const uint16_t f = o->GetProto()->flags;
            if (f & PROTO_UPDATED)
                ((f & PROTO_ALWAYS_UPDATED) ? always : active).push_back(o);
            else if (o->GetProto()->type == kTypeOmni && (f & PROTO_LIGHT_CHANNEL_2))
                lights.push_back(o);
        }
        ListWorldObjects(&world, batch);
        EXPECT_EQ(Entries(layers[0].GetDrawList()), drawn[0]);
        EXPECT_EQ(Entries(layers[1].GetDrawList()), drawn[1]);
        EXPECT_EQ(Entries(world.GetAlwaysList()), always);
        EXPECT_EQ(Entries(world.GetActiveList()), active);
        EXPECT_EQ(Entries(world.GetLights()), lights);
    }
}

TEST(WorldLists, ListingManyAtOnceIntoAListOfAnyShapeKeepsTheOneByOneOrder)
{
    // A draw list not built by listing: a pair split over two runs, and ids
    // falling inside a run. Listing at once must still equal one by one.
    auto imageA = WorldTest::SizedImage(4, 4), imageB = WorldTest::SizedImage(4, 4);
    const struct Case {
        const char* name;
        std::vector<std::pair<int, int>> listed;  // (image, id): 0 A, 1 B
    } cases[] = {
        {"split pair", {{0, 1}, {1, 5}, {0, 9}}},
        {"falling ids", {{0, 9}, {0, 3}, {1, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cLayer layer;
        std::vector<std::unique_ptr<Child>> objects;
        std::vector<cInstance*> expected, batch;
        auto make = [&](int image, int id) {
            objects.push_back(std::make_unique<Child>(0, 0));
            InstanceTestAccess::ProtoCopy(objects.back()).image = image == 0 ? imageA.get() : imageB.get();
            InstanceFields(objects.back()).id = id;
            InstanceFields(objects.back()).layer = &layer;
            return objects.back().get();
        };
        for (auto [image, id] : c.listed) {
            cInstance* o = make(image, id);
            PushObject(LayerTestAccess::DrawList(layer), o);
            expected.push_back(o);
        }
        for (int i = 0; i < 12; ++i)
            batch.push_back(make(i % 2, (i * 7) % 11));
        for (cInstance* o : batch)
            ReferenceInsert(expected, o);
        ListWorldObjects(nullptr, batch);
        EXPECT_EQ(Entries(layer.GetDrawList()), expected);
    }
}

