// Object-pair collision and the responses to object contacts.
#include "game/world/object_pairs.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

#include "game/world/contact.hpp"
#include "game/world/kinematic.hpp"
#include "game/world/world.hpp"

namespace {

constexpr float kMinimumMass = 0.001f;
constexpr float kSeparating = 0.001f;

float Dot(const vec2& a, const vec2& b) { return a.x * b.x + a.y * b.y; }
vec2 Negated(const vec2& v) { return {-v.x, -v.y}; }

// What the pass reads of one object: its working values.
struct PairSide {
    cInstance* object = nullptr;
    cKinematic* kinematic = nullptr;
    uint16_t flags = 0, category = 0;
    vec2 position, velocity;
    vec2 corners[4];  // top-left, bottom-left, bottom-right, top-right
    vec2 feet[4];
    SweptRect swept;
    bool body = false;  // collides with its whole box; else only its top edge acts

    PairSide() = default;
    explicit PairSide(cInstance* of) : object(of)
    {
        kinematic = of->AsKinematic();
        flags = of->GetFlags();
        category = of->GetCollisionCategory();
        position = of->GetPosition();
        velocity = of->GetVelocity();
        float points[10];
        of->GetCorners(points);
        for (int i = 0; i < 4; ++i)
            corners[i] = {points[2 * i], points[2 * i + 1]};
        BuildFeetStrip(corners, feet);
        body = (of->GetProto()->flags & PROTO_CONTACT_SHAPE) != 0;
        Refresh();
    }
    // The swept rectangle from the working position and velocity.
    void Refresh()
    {
        vec2 origin, size;
        object->GetLocalBox(origin, size);
        swept = SweptBox(origin, size, position, velocity);
    }
    bool Selects(const PairSide& other) const
    {
        const uint16_t both = INSTANCE_ENABLED | INSTANCE_ACTIVE;
        return kinematic != nullptr && (other.flags & both) == both && (other.category & kinematic->GetMask()) != 0;
    }
    bool RespondsTo(const PairSide& other) const
    {
        return kinematic != nullptr && (other.category & kinematic->GetResponseMask()) != 0;
    }
};

bool Overlap(const SweptRect& a, const SweptRect& b)
{
    return a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
}

// The narrow phase: the contact normal points towards A.
bool TestPair(const PairSide& a, const PairSide& b, vec2& normal, float& t)
{
    const vec2 offset{a.position.x - b.position.x, a.position.y - b.position.y};
    const vec2 relative{a.velocity.x - b.velocity.x, a.velocity.y - b.velocity.y};
    t = 1.0f;
    if (!a.body) {
        // A passive A carries a body B landing on its top edge.
        if (!b.body || !(b.velocity.y > kNotRisingY))
            return false;
        const vec2 top[2] = {a.corners[0], a.corners[3]};
        if (!SatPolygonOneWay(b.feet, top, Negated(offset), Negated(relative), normal, t))
            return false;
        normal = Negated(normal);
        return true;
    }
    if (!b.body) {
        if (!(a.velocity.y > kNotRisingY))
            return false;
        const vec2 top[2] = {b.corners[0], b.corners[3]};
        return SatPolygonOneWay(a.feet, top, offset, relative, normal, t);
    }
    return SatPolygons(a.corners, 4, b.corners, 4, offset, relative, normal, t);
}

// The objects' swept rectangles bucketed in a grid of cells, kept current as
// the pass changes them, so that each object is tested only against the
// objects whose rectangles can overlap its own. Each cell lists its objects
// by number, highest first, so that a query for the objects after one
// number stops at the first that is not.
class PairGrid {
public:
    // Sizes the grid over the rectangles: about one cell per object, at
    // least 64 units wide; rectangles beyond it fall into the border cells.
    void Init(const std::vector<PairSide>& sides)
    {
        float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
        for (const PairSide& side : sides) {
            if (!Finite(side.swept))
                continue;
            left = std::min(left, side.swept.left);
            top = std::min(top, side.swept.top);
            right = std::max(right, side.swept.right);
            bottom = std::max(bottom, side.swept.bottom);
        }
        if (!(left <= right)) {
            left = top = 0;
            right = bottom = 1;
        }
        const double area = (double(right) - left + 1.0) * (double(bottom) - top + 1.0);
        mCellSize = float(std::max(64.0, std::sqrt(area / double(std::max<size_t>(sides.size(), 1)))));
        mPerUnit = 1.0 / double(mCellSize);
        mLeft = left;
        mTop = top;
        mColumns = int32_t(std::min(4096.0, std::floor((double(right) - left) / mCellSize) + 1.0));
        mRows = int32_t(std::min(4096.0, std::floor((double(bottom) - top) / mCellSize) + 1.0));
        mHead.assign(size_t(mColumns) * size_t(mRows), -1);
        mEntries.clear();
        mFree = -1;
        mRanges.assign(sides.size(), kNoCells);
    }

    // Lists the object in the cells under the rectangle, each in its place
    // by number: at the head when objects are inserted in rising order.
    void Insert(uint32_t object, const SweptRect& rect)
    {
        if (!Finite(rect))
            return;
        const CellRange range = Cells(rect);
        mRanges[object] = range;
        ForEachCell(range, [&](int32_t cell) {
            // The entry first: a new one may move the entries, and the link
            // found below points into them.
            int32_t entry = mFree;
            if (entry >= 0) {
                mFree = mEntries[size_t(entry)].next;
            } else {
                entry = int32_t(mEntries.size());
                mEntries.push_back({});
            }
            int32_t* link = &mHead[size_t(cell)];
            while (*link >= 0 && mEntries[size_t(*link)].object > object)
                link = &mEntries[size_t(*link)].next;
            mEntries[size_t(entry)] = {object, *link};
            *link = entry;
        });
    }

    void Remove(uint32_t object)
    {
        ForEachCell(mRanges[object], [&](int32_t cell) {
            for (int32_t* link = &mHead[size_t(cell)]; *link >= 0; link = &mEntries[size_t(*link)].next) {
                const int32_t entry = *link;
                if (mEntries[size_t(entry)].object == object) {
                    *link = mEntries[size_t(entry)].next;
                    mEntries[size_t(entry)].next = mFree;
                    mFree = entry;
                    break;
                }
            }
        });
        mRanges[object] = kNoCells;
    }

    // The objects after `after` listed in the cells under the rectangle, in
    // rising order, each once.
    void Query(const SweptRect& rect, uint32_t after, std::vector<uint32_t>& out) const
    {
        out.clear();
        if (!Finite(rect))
            return;
        const CellRange range = Cells(rect);
        ForEachCell(range, [&](int32_t cell) {
            for (int32_t entry = mHead[size_t(cell)]; entry >= 0; entry = mEntries[size_t(entry)].next) {
                const uint32_t object = mEntries[size_t(entry)].object;
                if (object <= after)
                    break;
                out.push_back(object);
            }
        });
        // One cell's objects come highest first; several cells' runs are
        // merged and an object listed in more than one is kept once.
        if (range.column0 == range.column1 && range.row0 == range.row1) {
            std::reverse(out.begin(), out.end());
            return;
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

private:
    struct Entry {
        uint32_t object = 0;
        int32_t next = -1;
    };
    static constexpr CellRange kNoCells{0, 0, -1, -1};

    static bool Finite(const SweptRect& r)
    {
        return std::isfinite(r.left) && std::isfinite(r.right) && std::isfinite(r.top) && std::isfinite(r.bottom);
    }
    // Any cell index that never falls as the value grows serves, the same
    // for listing and for looking up: two rectangles that overlap then
    // share a cell. A product is cheaper than a quotient.
    int32_t Index(float value, float origin, int32_t count) const
    {
        const double at = std::floor((double(value) - origin) * mPerUnit);
        return int32_t(std::clamp(at, 0.0, double(count - 1)));
    }
    CellRange Cells(const SweptRect& r) const
    {
        return {Index(r.left, mLeft, mColumns), Index(r.top, mTop, mRows), Index(r.right, mLeft, mColumns),
                Index(r.bottom, mTop, mRows)};
    }
    template <typename Visit>
    void ForEachCell(const CellRange& range, Visit&& visit) const
    {
        for (int32_t row = range.row0; row <= range.row1; ++row) {
            for (int32_t column = range.column0; column <= range.column1; ++column)
                visit(row * mColumns + column);
        }
    }

    float mLeft = 0, mTop = 0, mCellSize = 64;
    double mPerUnit = 1.0 / 64;  // cells a unit
    int32_t mColumns = 1, mRows = 1;
    std::vector<int32_t> mHead;  // per cell, the first entry or -1
    std::vector<Entry> mEntries;
    int32_t mFree = -1;              // a list of unused entries
    std::vector<CellRange> mRanges;  // the cells each object is listed in
};

// Whether an object can be in a pair at all: a kinematic object selects
// others, and only an enabled and active one is selected. Any other object
// is neither, and as no pair touches it the pass never reads it again.
bool CanPair(cInstance* object)
{
    const uint16_t both = INSTANCE_ENABLED | INSTANCE_ACTIVE;
    return object->AsKinematic() != nullptr || (object->GetFlags() & both) == both;
}

// The pass. Every pair (A, B), B after A in the active list, is handled in
// list order exactly as a test of every pair would; only the objects that
// can pair take part, and the grid leaves out the pairs whose swept
// rectangles cannot overlap. Objects whose values change during the pass
// (they responded to a contact or were told of one) are read again and
// moved in the grid.
class PairPass {
public:
    void Run(const cPtrList& active, ObjectPairSearch search)
    {
        mSides.clear();
        mSides.reserve(active.count);
        for (uint32_t i = 0; i < active.count; ++i) {
            cInstance* object = active.At<cInstance>(i);
            if (object != nullptr && (search == ObjectPairSearch::EveryPair || CanPair(object)))
                mSides.emplace_back(object);
        }
        const uint32_t count = uint32_t(mSides.size());
        mGridded = search == ObjectPairSearch::Grid;
        if (mGridded) {
            mGrid.Init(mSides);
            for (uint32_t i = 0; i < count; ++i)
                mGrid.Insert(i, mSides[i].swept);
        }
        for (uint32_t i = 0; i < count; ++i)
            CollideWithLater(i);
    }

private:
    void CollideWithLater(uint32_t i)
    {
        PairSide a = mSides[i];
        mTouched.count = 0;
        mTouchedIndex.clear();
        // The objects after A that it may meet: those the grid lists under
        // it, or every one (the plain pass the grid's is checked against).
        std::vector<uint32_t>& later = mLater;
        if (mGridded) {
            mGrid.Query(a.swept, i, later);
        } else {
            later.resize(mSides.size() - i - 1);
            std::iota(later.begin(), later.end(), i + 1);
        }
        for (size_t k = 0; k < later.size(); ++k) {
            const uint32_t j = later[k];
            if (CollidePair(a, j) && mGridded) {
                // A's rectangle changed: the objects after B under it now.
                mGrid.Query(a.swept, j, later);
                k = size_t(-1);
            }
        }
        // Both sides of each of A's contacts hear of it, in contact order.
        for (int32_t k = 0; k < mTouched.count; ++k) {
            cInstance* other = mTouched.entries[k].object;
            other->OnContact(a.object);
            a.object->OnContact(other);
            for (const auto& [object, index] : mTouchedIndex) {
                if (object == other)
                    Reread(index);
            }
        }
    }

    // Tests and answers one pair; true when A's working values changed.
    bool CollidePair(PairSide& a, uint32_t j)
    {
        PairSide& b = mSides[j];
        if ((!a.Selects(b) && !b.Selects(a)) || !Overlap(a.swept, b.swept))
            return false;
        vec2 n;
        float t = 1.0f;
        if (!TestPair(a, b, n, t))
            return false;
        const bool aResponds = a.RespondsTo(b), bResponds = b.RespondsTo(a);
        cContact towardsA{n, t, b.object, nullptr};
        cContact towardsB{Negated(n), t, a.object, nullptr};
        const vec2 relative{a.velocity.x - b.velocity.x, a.velocity.y - b.velocity.y};
        if (aResponds && bResponds) {
            RespondToKinematics(n, t, *a.kinematic, a.velocity, *b.kinematic, b.velocity);
            a.object->OnCollide(&towardsA, &a.position, &a.velocity);
            b.object->OnCollide(&towardsB, &b.position, &b.velocity);
        } else if (aResponds) {
            RespondToObject(a.position, a.velocity, a.kinematic->GetBounce(), a.kinematic->GetFriction(), n, t, relative,
                            b.velocity, b.object->IsMovingPlatform());
            a.object->OnCollide(&towardsA, &a.position, &a.velocity);
        } else if (bResponds) {
            RespondToObject(b.position, b.velocity, b.kinematic->GetBounce(), b.kinematic->GetFriction(), Negated(n), t,
                            Negated(relative), a.velocity, a.object->IsMovingPlatform());
            b.object->OnCollide(&towardsB, &b.position, &b.velocity);
        }
        if (AddContact({n, t, b.object, nullptr}, mTouched))
            mTouchedIndex.emplace_back(b.object, j);
        if (bResponds)
            Reread(j);
        if (aResponds)
            a.Refresh();
        return aResponds;
    }

    // Reads an object's values again after it may have changed them.
    void Reread(uint32_t j)
    {
        mSides[j] = PairSide(mSides[j].object);
        if (!mGridded)
            return;
        mGrid.Remove(j);
        mGrid.Insert(j, mSides[j].swept);
    }

    // The objects taking part, in list order: their places here number them.
    std::vector<PairSide> mSides;
    PairGrid mGrid;
    bool mGridded = false;  // the grid finds the later objects; else every one is tried
    // A's contacts and its pair list by side number; the objects after A
    // under it. Kept from one A to the next for their storage: a contact
    // list is a few kilobytes to set up.
    cContactList mTouched;
    std::vector<std::pair<cInstance*, uint32_t>> mTouchedIndex;
    std::vector<uint32_t> mLater;
};

}  // namespace

void CollideObjectPairs(cWorld& world, ObjectPairSearch search)
{
    PairPass pass;
    pass.Run(world.GetActiveList(), search);
}

void RespondToObject(vec2& p, vec2& v, float bounce, float friction, const vec2& n, float t, const vec2& r,
                     const vec2& w, bool otherIsPlatform)
{
    if (otherIsPlatform) {
        p.x += w.x;
        p.y += w.y;
        if (t < 0.0f) {
            PushAlongNormal(p, n, t);
        } else {
            p.x += r.x * t;
            p.y += r.y * t;
        }
        vec2 impulse = v;
        ContactImpulse(impulse, n, bounce, friction);
        v.x += impulse.x;
        v.y += impulse.y;
        return;
    }
    if (t < 0.0f)
        PushAlongNormal(v, n, t);
    ContactImpulse(v, n, bounce, friction);
    v.x += r.x;
    v.y += r.y;
}

void PushApartHalf(vec2& velocityA, vec2& velocityB, const vec2& n, float t)
{
    const float half = -t / 2.0f;
    velocityA.x += n.x * half;
    velocityA.y += n.y * half;
    velocityB.x -= n.x * half;
    velocityB.y -= n.y * half;
}

void RespondToKinematics(const vec2& n, float t, const cKinematic& a, vec2& velocityA, const cKinematic& b,
                         vec2& velocityB)
{
    if (t < 0.0f)
        PushApartHalf(velocityA, velocityB, n, t);
    if (Dot(velocityA, n) > kSeparating && Dot(velocityB, Negated(n)) > kSeparating)
        return;
    vec2 change{velocityA.x - velocityB.x, velocityA.y - velocityB.y};
    ContactImpulse(change, n, (a.GetBounce() + b.GetBounce()) / 2.0f, (a.GetFriction() + b.GetFriction()) / 2.0f);
    float shareA = 0.5f, shareB = 0.5f;
    if (a.GetMass() > kMinimumMass && b.GetMass() > kMinimumMass) {
        const float total = a.GetMass() + b.GetMass();
        shareA = 1.0f - a.GetMass() / total;
        shareB = 1.0f - b.GetMass() / total;
    }
    velocityA.x += change.x * shareA;
    velocityA.y += change.y * shareA;
    velocityB.x -= change.x * shareB;
    velocityB.y -= change.y * shareB;
}
