// Helpers of the collision tests: segments, a world with terrain segments
// and active objects, and a kinematic body that records what it hears.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/world/collision_grid.hpp"
#include "game/world/kinematic.hpp"
#include "game/world/world.hpp"
#include "tests/support/grid_test_access.hpp"
#include "tests/support/world_test_access.hpp"

namespace CollisionTest {

inline cCollisionSegment Segment(float x0, float y0, float x1, float y1, uint8_t flags = SEGMENT_SOLID,
                                 int32_t tag = 0)
{
    cCollisionSegment s;
    s.x0 = x0;
    s.y0 = y0;
    s.x1 = x1;
    s.y1 = y1;
    s.flags = flags;
    s.tag = tag;
    return s;
}

// A kinematic box standing on its position: local box (-w/2, -h) to
// (w/2, 0). It records its collisions and contacts; the shared log lists
// the contacts as "receiver<-other" by name.
class Body : public cKinematic {
public:
    Body(cWorld& world, std::string label, float w = 20, float h = 20) : name(std::move(label))
    {
        Setup(&world, nullptr);
        boxX = -w / 2;
        boxY = -h;
        boxWidth = w;
        boxHeight = h;
        offsetX = boxX;
        offsetY = boxY;
        width = w;
        height = h;
        UpdateBounds();
        flags = INSTANCE_ENABLED | INSTANCE_ACTIVE;
        protoCopy.flags |= PROTO_CONTACT_SHAPE;
    }
    void OnCollide(cContact* contact, vec2* position, vec2* speed) override
    {
        collisions.push_back(*contact);
        cKinematic::OnCollide(contact, position, speed);
    }
    void OnContact(cInstance* other) override
    {
        contacts.push_back(other);
        if (log != nullptr)
            log->push_back(name + "<-" + static_cast<Body*>(other)->name);
    }
    bool IsMovingPlatform() override { return platform; }
    // Places the body where it starts (position and spawn).
    Body& At(float px, float py, float vx = 0, float vy = 0)
    {
        SetPosition(px, py);
        velocity = {vx, vy};
        return *this;
    }
    // One world tick of motion with gravity.
    void Tick(float gravity)
    {
        velocity.y += gravity;
        Move();
        Advance();
    }

    std::string name;
    std::vector<cContact> collisions;
    std::vector<cInstance*> contacts;
    std::vector<std::string>* log = nullptr;
    bool platform = false;
};

// A world of 2000 x 1200 with terrain and a list of bodies, all active.
struct World {
    cWorld world;
    std::vector<std::unique_ptr<Body>> bodies;
    std::vector<std::string> log;

    explicit World(const std::vector<cCollisionSegment>& segments = {})
    {
        InitCollisionGrid(kCollisionCellSize, 2000, 1200, world.GetCollisionGrid());
        CollisionGridTestAccess::Segments(world.GetCollisionGrid()) = segments;
        FillCollisionCells(world.GetCollisionGrid());
    }
    Body& Add(const std::string& name, float w = 20, float h = 20)
    {
        bodies.push_back(std::make_unique<Body>(world, name, w, h));
        bodies.back()->log = &log;
        PushObject(WorldTestAccess::ActiveList(world), bodies.back().get());
        return *bodies.back();
    }
};

}  // namespace CollisionTest
