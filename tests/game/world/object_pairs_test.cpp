#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/world/object_pairs.hpp"
#include "tests/game/world/collision_fixture.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/kinematic_test_access.hpp"

namespace {

// Makes the body collide with and respond to category 2, being category 2.
CollisionTest::Body& Responding(CollisionTest::Body& body, float mass = 0)
{
    InstanceFields(body).collisionCategory = 0x02;
    KinematicTestAccess::Mask(body) = 0x02;
    KinematicTestAccess::ResponseMask(body) = 0x02;
    KinematicTestAccess::Mass(body) = mass;
    return body;
}

}  // namespace

TEST(ObjectPairs, KinematicResponseIsSharedByMass)
{
    CollisionTest::World w;
    CollisionTest::Body& a = w.Add("a");
    CollisionTest::Body& b = w.Add("b");
    struct Case {
        float massA, massB;
        vec2 afterA, afterB;
    } cases[] = {
        {1, 3, {1, 0}, {1, 0}},  // A takes 3/4 of the change, B 1/4
        {3, 1, {3, 0}, {3, 0}},
        {0, 3, {2, 0}, {2, 0}},  // without a mass each takes half
        {1, 0.001f, {2, 0}, {2, 0}},
    };
    for (const Case& c : cases) {
        KinematicTestAccess::Mass(a) = c.massA;
        KinematicTestAccess::Mass(b) = c.massB;
        vec2 va{4, 0}, vb{0, 0};
        RespondToKinematics({-1, 0}, 0.5f, a, va, b, vb);
        EXPECT_EQ(va.x, c.afterA.x) << c.massA << ":" << c.massB;
        EXPECT_EQ(vb.x, c.afterB.x) << c.massA << ":" << c.massB;
    }
    // Only when both move apart (A along the normal, B against it) nothing
    // changes; when one side catches up with the other, masses 1 and 3
    // share the change as above.
    KinematicTestAccess::Mass(a) = 1;
    KinematicTestAccess::Mass(b) = 3;
    struct Apart {
        vec2 va, vb, afterA, afterB;
    } apart[] = {
        {{-1, 0}, {1, 0}, {-1, 0}, {1, 0}},          // both move apart
        {{-1, 0}, {-3, 0}, {-2.5f, 0}, {-2.5f, 0}},  // A moves apart, B catches up
        {{2, 0}, {1, 0}, {1.25f, 0}, {1.25f, 0}},    // B moves apart, A catches up
    };
    for (const Apart& c : apart) {
        vec2 va = c.va, vb = c.vb;
        RespondToKinematics({-1, 0}, 0.5f, a, va, b, vb);
        EXPECT_EQ(va.x, c.afterA.x) << c.va.x << " " << c.vb.x;
        EXPECT_EQ(vb.x, c.afterB.x) << c.va.x << " " << c.vb.x;
    }
    // A penetration is pushed out through both velocities, half each.
    vec2 va{0, 0}, vb{0, 0};
    PushApartHalf(va, vb, {-1, 0}, -4);
    EXPECT_EQ(va.x, -2.0f);
    EXPECT_EQ(vb.x, 2.0f);
}

TEST(ObjectPairs, KinematicResponseAveragesBothBouncesAndBothFrictions)
{
    // A at (4, 2) meets a still B along the normal (-1, 0); no masses, so
    // each takes half. The averages of 0.5 and 0 are 0.25 whichever side
    // holds which: the change is (-(1 + 0.25) * 4, -0.25 * 2).
    CollisionTest::World w;
    CollisionTest::Body& a = w.Add("a");
    CollisionTest::Body& b = w.Add("b");
    struct Case {
        float bounceA, bounceB, frictionA, frictionB;
    } cases[] = {{0.5f, 0, 0.5f, 0}, {0, 0.5f, 0, 0.5f}, {0.5f, 0, 0, 0.5f}, {0, 0.5f, 0.5f, 0}};
    for (const Case& c : cases) {
        KinematicTestAccess::Bounce(a) = c.bounceA;
        KinematicTestAccess::Bounce(b) = c.bounceB;
        KinematicTestAccess::Friction(a) = c.frictionA;
        KinematicTestAccess::Friction(b) = c.frictionB;
        vec2 va{4, 2}, vb{0, 0};
        RespondToKinematics({-1, 0}, 0.5f, a, va, b, vb);
        const std::string what = "bounces " + std::to_string(c.bounceA) + "/" + std::to_string(c.bounceB) +
                                 ", frictions " + std::to_string(c.frictionA) + "/" + std::to_string(c.frictionB);
        EXPECT_EQ(va.x, 1.5f) << what;
        EXPECT_EQ(va.y, 1.75f) << what;
        EXPECT_EQ(vb.x, 2.5f) << what;
        EXPECT_EQ(vb.y, 0.25f) << what;
    }
}

TEST(ObjectPairs, RespondingBodiesCollideAndTouchingPairsAreToldOnce)
{
    CollisionTest::World w;
    CollisionTest::Body& a = Responding(w.Add("a").At(0, 0, 4, 0), 1);
    CollisionTest::Body& b = Responding(w.Add("b").At(22, 0, 0, 0), 3);
    CollisionTest::Body& far = Responding(w.Add("far").At(500, 0));
    CollideObjectPairs(w.world);
    ASSERT_EQ(a.collisions.size(), 1u);
    ASSERT_EQ(b.collisions.size(), 1u);
    EXPECT_EQ(a.collisions[0].normal.x, -1.0f);
    EXPECT_EQ(a.collisions[0].object, &b);
    EXPECT_EQ(b.collisions[0].normal.x, 1.0f);
    EXPECT_EQ(b.collisions[0].object, &a);
    EXPECT_EQ(a.collisions[0].t, 0.5f);
    EXPECT_EQ(a.velocity.x, 1.0f);
    EXPECT_EQ(b.velocity.x, 1.0f);
    EXPECT_TRUE(far.collisions.empty());
    // The later one in the list first, then the earlier.
    EXPECT_EQ(w.log, (std::vector<std::string>{"b<-a", "a<-b"}));
}

TEST(ObjectPairs, PairsTheMasksDoNotSelectAreNeverTested)
{
    CollisionTest::World w;
    CollisionTest::Body& a = Responding(w.Add("a").At(0, 0));
    CollisionTest::Body& b = Responding(w.Add("b").At(5, 0));
    KinematicTestAccess::Mask(a) = KinematicTestAccess::Mask(b) = 0x04;
    CollideObjectPairs(w.world);
    EXPECT_TRUE(w.log.empty());
    // One side's mask is enough; only the side whose response mask selects
    // the other is moved.
    KinematicTestAccess::Mask(b) = 0x02;
    KinematicTestAccess::ResponseMask(a) = 0;
    CollideObjectPairs(w.world);
    EXPECT_TRUE(a.collisions.empty());
    ASSERT_EQ(b.collisions.size(), 1u);
    EXPECT_EQ(w.log, (std::vector<std::string>{"b<-a", "a<-b"}));
    // An inactive object is not selected.
    w.log.clear();
    InstanceFields(a).flags = INSTANCE_ENABLED;
    CollideObjectPairs(w.world);
    EXPECT_TRUE(w.log.empty());
}

TEST(ObjectPairs, PassiveObjectsCarryFallingBodiesOnTheirTopEdge)
{
    CollisionTest::World w;
    CollisionTest::Body& ledge = Responding(w.Add("ledge").At(0, 100));
    KinematicTestAccess::ResponseMask(ledge) = 0;
    InstanceTestAccess::ProtoCopy(ledge).flags &= uint16_t(~PROTO_CONTACT_SHAPE);
    CollisionTest::Body& body = Responding(w.Add("body").At(0, 78, 0, 4));
    CollideObjectPairs(w.world);
    ASSERT_EQ(body.collisions.size(), 1u);
    EXPECT_EQ(body.collisions[0].normal.y, -1.0f);
    EXPECT_EQ(body.collisions[0].object, &ledge);
    EXPECT_EQ(body.velocity.y, 0.0f);
    EXPECT_TRUE(ledge.collisions.empty());
    EXPECT_EQ(w.log, (std::vector<std::string>{"body<-ledge", "ledge<-body"}));

    // Rising through it: not stopped.
    body.collisions.clear();
    body.At(0, 90, 0, -4);
    CollideObjectPairs(w.world);
    EXPECT_TRUE(body.collisions.empty());

    // A moving platform carries the body standing on it along.
    ledge.platform = true;
    ledge.velocity = {3, 0};
    body.At(0, 80, 0, 0.5f);
    CollideObjectPairs(w.world);
    ASSERT_EQ(body.collisions.size(), 1u);
    EXPECT_EQ(body.GetX(), 3.0f);
    EXPECT_EQ(body.velocity.y, 0.0f);
}

TEST(ObjectPairs, PassiveObjectsNeverCollideWithEachOther)
{
    CollisionTest::World w;
    CollisionTest::Body& a = Responding(w.Add("a").At(0, 0, 0, 3));
    CollisionTest::Body& b = Responding(w.Add("b").At(0, 10, 0, -3));
    InstanceTestAccess::ProtoCopy(a).flags &= uint16_t(~PROTO_CONTACT_SHAPE);
    InstanceTestAccess::ProtoCopy(b).flags &= uint16_t(~PROTO_CONTACT_SHAPE);
    CollideObjectPairs(w.world);
    EXPECT_TRUE(w.log.empty());
    EXPECT_TRUE(a.collisions.empty());
    EXPECT_TRUE(b.collisions.empty());
}

TEST(ObjectPairs, ObjectsMovedDuringThePassMeetLaterOnes)
{
    // C lies beyond B's reach at first; B, pushed by the heavy A, reaches C
    // afterwards and is tested against it with its new values.
    CollisionTest::World w;
    CollisionTest::Body& a = Responding(w.Add("a").At(0, 0, 30, 0), 1000);
    CollisionTest::Body& b = Responding(w.Add("b").At(25, 0, 0, 0), 1);
    CollisionTest::Body& c = Responding(w.Add("c").At(62, 0, 0, 0), 1);
    CollideObjectPairs(w.world);
    ASSERT_EQ(b.collisions.size(), 2u);
    EXPECT_EQ(b.collisions[0].object, &a);
    EXPECT_EQ(b.collisions[1].object, &c);
    ASSERT_EQ(c.collisions.size(), 1u);
    // B passed the push on to C, which has its mass.
    EXPECT_GT(c.velocity.x, 14.0f);
    EXPECT_EQ(b.velocity.x, c.velocity.x);
}

TEST(ObjectPairs, OnlySweptRectanglesThatOverlapStrictlyAreTested)
{
    // B against A standing at (0, 0) with a box of 20 x 20 above its
    // position; A moves by its velocity. Rectangles that only touch, before
    // or after the sweep, are not tested; a hair closer they are.
    struct Case {
        float bx, by, vx, vy;
        bool tested;
    } cases[] = {
        {20, 0, 0, 0, false},     // side by side, edges touching
        {19.9f, 0, 0, 0, true},   // overlapping by a tenth
        {0, 20, 0, 0, false},     // B's top on A's bottom
        {0, 19.9f, 0, 0, true},
        {22, 0, 2, 0, false},     // A's sweep ends on B's left edge
        {21.9f, 0, 2, 0, true},
        {-22, 0, -2, 0, false},   // and to the left
        {0, -22, 0, -2, false},   // and upwards
    };
    for (const Case& c : cases) {
        CollisionTest::World w;
        CollisionTest::Body& a = Responding(w.Add("a").At(0, 0, c.vx, c.vy), 1);
        Responding(w.Add("b").At(c.bx, c.by), 1);
        CollideObjectPairs(w.world);
        EXPECT_EQ(!w.log.empty(), c.tested) << c.bx << "," << c.by << " moving " << c.vx << "," << c.vy;
        EXPECT_EQ(!a.collisions.empty(), c.tested) << c.bx << "," << c.by << " moving " << c.vx << "," << c.vy;
    }
}

TEST(ObjectPairs, ATopEdgeStopsOnlyFallingBodiesWhicheverComesFirst)
{
    // A passive ledge at (0, 100) (top edge at y 80) and an object above it
    // crossing that edge, in both orders of the active list. Only a body
    // (whole-box object) that is not rising is stopped; a passive object
    // never meets the ledge.
    struct Case {
        bool ledgeFirst, body;
        float y, vy;
        bool stopped;
    } cases[] = {
        {true, true, 78, 4, true},   {false, true, 78, 4, true},    // falling on it
        {true, true, 82, -4, false}, {false, true, 82, -4, false},  // rising through it
        {true, false, 78, 4, false}, {false, false, 78, 4, false},  // passive on passive
    };
    for (const Case& c : cases) {
        CollisionTest::World w;
        auto ledgeOf = [](CollisionTest::Body& ledge) -> CollisionTest::Body& {
            KinematicTestAccess::ResponseMask(Responding(ledge.At(0, 100))) = 0;
            InstanceTestAccess::ProtoCopy(ledge).flags &= uint16_t(~PROTO_CONTACT_SHAPE);
            return ledge;
        };
        CollisionTest::Body* ledge = c.ledgeFirst ? &ledgeOf(w.Add("ledge")) : nullptr;
        CollisionTest::Body& other = Responding(w.Add("other").At(0, c.y, 0, c.vy));
        if (!c.body)
            InstanceTestAccess::ProtoCopy(other).flags &= uint16_t(~PROTO_CONTACT_SHAPE);
        if (ledge == nullptr)
            ledge = &ledgeOf(w.Add("ledge"));
        CollideObjectPairs(w.world);
        const std::string what = std::string(c.ledgeFirst ? "ledge first, " : "ledge last, ") +
                                 (c.body ? "body" : "passive") + " at vy " + std::to_string(c.vy);
        EXPECT_EQ(other.collisions.size(), c.stopped ? 1u : 0u) << what;
        EXPECT_EQ(!w.log.empty(), c.stopped) << what;
        if (c.stopped && !other.collisions.empty()) {
            EXPECT_EQ(other.collisions[0].normal.y, -1.0f) << what;
            EXPECT_EQ(other.velocity.y, 0.0f) << what;
        }
        EXPECT_TRUE(ledge->collisions.empty()) << what;
    }
}

namespace {

// ---- the grid's pass against the plain one that tries every later object

// One object of a layout. A body is kinematic: it selects and is moved by
// category 2 (mask and response mask given), and gravity moves it between
// passes. A thing is a unit that is not kinematic: it only is selected.
struct Piece {
    enum Kind { kBody, kThing } kind = kBody;
    float x = 0, y = 0, vx = 0, vy = 0, w = 20, h = 20;
    bool wholeBox = true;  // else only its top edge acts
    float mass = 1;
    uint16_t flags = INSTANCE_ENABLED | INSTANCE_ACTIVE;
    uint16_t category = 0x02, mask = 0x02, responseMask = 0x02;
};

// A world of pieces whose every contact, collision, position and velocity
// goes into one trace, in the order they happen, with exact numbers.
class TracedWorld {
public:
    explicit TracedWorld(const std::vector<Piece>& pieces)
    {
        InitCollisionGrid(kCollisionCellSize, 2000, 1200, world.GetCollisionGrid());
        FillCollisionCells(world.GetCollisionGrid());
        for (const Piece& piece : pieces) {
            const std::string name = "#" + std::to_string(objects.size());
            std::unique_ptr<cUnit> object;
            if (piece.kind == Piece::kBody) {
                auto body = std::make_unique<Body>(*this, name, piece.w, piece.h);
                KinematicTestAccess::Mask(*body) = piece.mask;
                KinematicTestAccess::ResponseMask(*body) = piece.responseMask;
                KinematicTestAccess::Mass(*body) = piece.mass;
                object = std::move(body);
            } else {
                object = std::make_unique<Thing>(*this, name, piece.w, piece.h);
            }
            object->SetPosition(piece.x, piece.y);
            object->velocity = {piece.vx, piece.vy};
            InstanceFields(object).flags = piece.flags;
            InstanceFields(object).collisionCategory = piece.category;
            if (!piece.wholeBox)
                InstanceTestAccess::ProtoCopy(object).flags &= uint16_t(~PROTO_CONTACT_SHAPE);
            names[object.get()] = name;
            PushObject(WorldTestAccess::ActiveList(world), object.get());
            objects.push_back(std::move(object));
        }
    }

    // A pass, then every body falls and moves; the places and velocities
    // after it close the tick's trace.
    void Tick(ObjectPairSearch search)
    {
        CollideObjectPairs(world, search);
        for (auto& object : objects) {
            if (auto* body = dynamic_cast<Body*>(object.get())) {
                body->velocity.y += 0.5f;
                body->Move();
                body->Advance();
            }
            const vec2 at = object->GetPosition();
            Write(names[object.get()] + " at " + Exact(at.x) + "," + Exact(at.y) + " moving " +
                  Exact(object->velocity.x) + "," + Exact(object->velocity.y));
        }
    }

    std::vector<std::string> trace;
    int contacts = 0;

private:
    static std::string Exact(float value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%a", double(value));
        return text;
    }
    void Write(const std::string& line) { trace.push_back(line); }
    void Collided(const cInstance* self, const cContact& contact)
    {
        Write(names[self] + " hit by " + names[contact.object] + " along " + Exact(contact.normal.x) + "," +
              Exact(contact.normal.y) + " t " + Exact(contact.t));
    }
    void Touched(const cInstance* self, const cInstance* other)
    {
        ++contacts;
        Write(names[self] + " touches " + names[other]);
    }

    class Body : public CollisionTest::Body {
    public:
        Body(TracedWorld& owner, const std::string& name, float w, float h)
            : CollisionTest::Body(owner.world, name, w, h), mOwner(owner)
        {
        }
        void OnCollide(cContact* contact, vec2* position, vec2* speed) override
        {
            mOwner.Collided(this, *contact);
            CollisionTest::Body::OnCollide(contact, position, speed);
        }
        void OnContact(cInstance* other) override { mOwner.Touched(this, other); }

    private:
        TracedWorld& mOwner;
    };

    class Thing : public cUnit {
    public:
        Thing(TracedWorld& owner, const std::string&, float w, float h) : mOwner(owner)
        {
            Setup(&owner.world, nullptr);
            boxX = offsetX = -w / 2;
            boxY = offsetY = -h;
            boxWidth = width = w;
            boxHeight = height = h;
            UpdateBounds();
            protoCopy.flags |= PROTO_CONTACT_SHAPE;
        }
        void OnContact(cInstance* other) override { mOwner.Touched(this, other); }

    private:
        TracedWorld& mOwner;
    };

    cWorld world;
    std::vector<std::unique_ptr<cUnit>> objects;
    std::map<const cInstance*, std::string> names;
};

Piece BodyAt(float x, float y, float vx = 0, float vy = 0)
{
    Piece piece;
    piece.x = x;
    piece.y = y;
    piece.vx = vx;
    piece.vy = vy;
    return piece;
}

Piece ThingAt(float x, float y)
{
    Piece piece = BodyAt(x, y);
    piece.kind = Piece::kThing;
    return piece;
}

// Many pieces of every kind strewn over the world, from a fixed seed.
std::vector<Piece> Crowd(unsigned seed, int count, float width, float height)
{
    std::mt19937 random(seed);
    auto range = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const uint16_t flagChoices[] = {INSTANCE_ENABLED | INSTANCE_ACTIVE, INSTANCE_ENABLED | INSTANCE_ACTIVE,
                                    INSTANCE_ENABLED | INSTANCE_ACTIVE, INSTANCE_ENABLED, INSTANCE_ACTIVE, 0};
    std::vector<Piece> pieces;
    for (int i = 0; i < count; ++i) {
        Piece piece = BodyAt(range(0, width), range(0, height), range(-6, 6), range(-4, 6));
        piece.kind = pick(3) == 0 ? Piece::kThing : Piece::kBody;
        // Now and then a long or tall one over many cells.
        piece.w = pick(10) == 0 ? range(200, 700) : range(8, 40);
        piece.h = pick(10) == 0 ? range(150, 400) : range(8, 40);
        piece.wholeBox = pick(4) != 0;
        piece.mass = pick(4) == 0 ? 0 : range(0.5f, 20);
        piece.flags = flagChoices[pick(6)];
        piece.category = pick(5) == 0 ? 0x04 : 0x02;
        piece.mask = pick(5) == 0 ? 0x04 : 0x06;
        piece.responseMask = pick(3) == 0 ? 0 : 0x02;
        pieces.push_back(piece);
    }
    return pieces;
}

}  // namespace

TEST(ObjectPairs, TheGridMeetsTheSamePairsInTheSameOrderAsTryingEveryPair)
{
    struct Layout {
        const char* name;
        std::vector<Piece> pieces;
        int ticks;
    };
    // A row pushed by a heavy body: each moved body meets the next.
    std::vector<Piece> pushedRow{BodyAt(0, 100, 30, 0)};
    pushedRow[0].mass = 1000;
    for (int i = 1; i < 8; ++i)
        pushedRow.push_back(BodyAt(25.0f + 21.0f * float(i - 1), 100));
    // Bodies falling on a long ledge, spread wide so that the cells are
    // small and the ledge lies in many of them.
    std::vector<Piece> ledge;
    for (int i = 0; i < 40; ++i)
        ledge.push_back(BodyAt(50.0f * float(i), 60, 0, 3));
    Piece ledgeTop = BodyAt(1000, 100);
    ledgeTop.w = 1800;
    ledgeTop.responseMask = 0;
    ledgeTop.wholeBox = false;
    ledge.push_back(ledgeTop);
    // The same ledge listed first.
    std::vector<Piece> ledgeFirst{ledgeTop};
    ledgeFirst.insert(ledgeFirst.end(), ledge.begin(), ledge.end() - 1);
    // Things among bodies: met only by a body that selects them, whichever
    // comes first; a thing that is not active, or a body that is not, is
    // still met the way a test of every pair meets it.
    std::vector<Piece> mixed{ThingAt(0, 0), BodyAt(10, 0, 2, 0), ThingAt(15, 5), ThingAt(20, 0), BodyAt(25, 0, -3, 1)};
    Piece sleepingThing = ThingAt(5, 10), sleepingBody = BodyAt(12, 8, 1, 1), disabled = BodyAt(8, 0);
    sleepingThing.flags = sleepingBody.flags = INSTANCE_ENABLED;
    disabled.flags = INSTANCE_ACTIVE;
    mixed.insert(mixed.end(), {sleepingThing, sleepingBody, disabled, ThingAt(2, 3)});

    const Layout layouts[] = {
        {"overlapping heap", {BodyAt(0, 0, 3, 0), BodyAt(5, 0, -3, 0), BodyAt(10, 4, 0, -2), BodyAt(3, 8), BodyAt(7, -6, 1, 2)}, 4},
        {"edges touching", {BodyAt(0, 0), BodyAt(20, 0), BodyAt(40, 0, 0.5f, 0), BodyAt(0, 20), BodyAt(20, 20, 0, -0.5f)}, 3},
        {"far apart", {BodyAt(0, 0, 4, 0), BodyAt(900, 0, -4, 0), BodyAt(1800, 500), BodyAt(22, 0)}, 3},
        {"a row pushed along", pushedRow, 3},
        {"a ledge over many cells", ledge, 12},
        {"the same ledge listed first", ledgeFirst, 12},
        {"things among bodies", mixed, 4},
        {"a crowd", Crowd(7, 300, 1600, 500), 25},
        {"a dense crowd", Crowd(11, 200, 300, 200), 10},
    };
    for (const Layout& layout : layouts) {
        TracedWorld grid(layout.pieces), every(layout.pieces);
        for (int tick = 0; tick < layout.ticks; ++tick) {
            grid.Tick(ObjectPairSearch::Grid);
            every.Tick(ObjectPairSearch::EveryPair);
        }
        // The layouts are made so that objects meet.
        EXPECT_GT(every.contacts, 0) << layout.name;
        // The first line that differs tells more than the whole traces.
        const size_t lines = std::min(grid.trace.size(), every.trace.size());
        size_t same = 0;
        while (same < lines && grid.trace[same] == every.trace[same])
            ++same;
        if (same < lines)
            ADD_FAILURE() << layout.name << ", line " << same << ": " << grid.trace[same] << " instead of " << every.trace[same];
        EXPECT_EQ(grid.trace.size(), every.trace.size()) << layout.name;
    }
}
