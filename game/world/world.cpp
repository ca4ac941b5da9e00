// The world container: reset and clearing, list building, the tick, the
// frame, the view and its grids, listing and removal, and small helpers.
#include "game/world/world.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/base/debug_printf.hpp"
#include "framework/graphics/graphics.hpp"
#include "game/world/context.hpp"
#include "game/world/folder.hpp"
#include "game/world/instance.hpp"
#include "game/world/layer.hpp"
#include "game/world/object_pairs.hpp"
#include "game/world/view_grid.hpp"

float gViewCenterX = 0, gViewCenterY = 0;
float gViewOriginX = 0, gViewOriginY = 0;
float gViewWidth = 800, gViewHeight = 600;
float gViewHalfWidth = 400, gViewHalfHeight = 300;

// The world's lists as its own functions keep them.
struct WorldLists {
    static cPtrList& Objects(cWorld& world) { return world.objectList; }
    static cPtrList& Active(cWorld& world) { return world.activeList; }
    static cPtrList& Layers(cWorld& world) { return world.layers; }
    static cPtrList& SpawnQueue(cWorld& world) { return world.spawnQueue; }
    static cPtrList& Lights(cWorld& world) { return world.lights; }
    static cPtrList& Always(cWorld& world) { return world.alwaysList; }
    static cPtrList& ViewGrids(cWorld& world) { return world.viewGrids; }
};

namespace {

WorldParticlesMaker gParticlesMaker = nullptr;
StaticCoinOrderReader gCoinOrder = nullptr;

// Headroom of the lists beyond what the map counts.
constexpr uint32_t kActiveListHeadroom = 1500;
constexpr uint32_t kLightsHeadroom = 20;
constexpr uint32_t kAlwaysListHeadroom = 100;
constexpr uint32_t kSpawnQueueCapacity = 32;

bool IsDynamic(const cInstance* object) { return (object->GetProto()->flags & PROTO_DYNAMIC) != 0; }
bool IsUpdated(const cInstance* object) { return (object->GetProto()->flags & PROTO_UPDATED) != 0; }

// Whether the object is one of the world's plain sprites, which belong to
// their array (a spawned object of the plain type is the world's to delete).
bool IsPlainSprite(const cWorld* world, const cInstance* object)
{
    if (world->GetPlainCount() == 0)
        return false;
    const std::less<const cInstance*> before;
    const cInstance* first = world->GetPlainObjects();
    return !before(object, first) && before(object, first + world->GetPlainCount());
}

// The grid of the object's layer, or null.
cViewGrid* GridOf(const cInstance* object)
{
    return object->GetDrawLayer() != nullptr ? object->GetDrawLayer()->GetGrid() : nullptr;
}

CellRange CellRangeOf(const cInstance* object)
{
    return {object->GetCellX0(), object->GetCellY0(), object->GetCellX1(), object->GetCellY1()};
}

// A coordinate in layer space to a cell of a grid axis.
int32_t CellOf(int64_t value, int32_t halfExtent, int32_t cellSize, int32_t cells)
{
    if (value < -int64_t(halfExtent))
        return 0;
    if (value < halfExtent)
        return int32_t((value + halfExtent) / cellSize);
    return std::max(cells - 1, 0);
}

// A whole number as an integer, saturated far beyond any grid (NaN gives
// 0), so that coordinates from a corrupt map never overflow a conversion.
int64_t SaturatedInt(double v)
{
    constexpr double kLimit = 4.0e18;
    return v == v ? int64_t(std::clamp(v, -kLimit, kLimit)) : 0;
}

int64_t FloorToInt(float v) { return SaturatedInt(std::floor(double(v))); }
int64_t CeilToInt(float v) { return SaturatedInt(std::ceil(double(v))); }

// Removes the entries the predicate picks, keeping the order of the rest.
template <typename Pick>
void DropEntries(cPtrList& list, Pick&& pick)
{
    for (uint32_t i = 0; i < list.count; ++i)
        if (list.items[i] != nullptr && pick(list.At<cInstance>(i)))
            list.items[i] = nullptr;
    CompactObjectList(list);
}

// Takes an object out of a list (nulled, then compacted).
void TakeOut(cPtrList& list, const cInstance* object)
{
    if (FindObject(list, object) < 0)
        return;
    NullOutObject(list, object);
    CompactObjectList(list);
}

// The top-most folder above an object: up through the parent fields,
// stopping should the chain come back round.
cFolder* TopFolder(cFolder* parent, cInstance* object)
{
    cFolder* top = parent;
    while (top->GetParent() != nullptr && top->GetParent() != object && top->GetParent() != parent)
        top = top->GetParent();
    return top;
}

// Removes a disabled entry of an update list that is static or was
// spawned: its OnRemove, then out of this list and the world's lists (and
// deleted when it was spawned). True when it was removed.
bool RemoveIfDropped(cWorld* world, cPtrList& list, uint32_t index)
{
    cInstance* object = list.At<cInstance>(index);
    if (object == nullptr || object->HasFlag(INSTANCE_ENABLED))
        return false;
    const bool spawned = object->HasFlag(INSTANCE_SPAWNED);
    if (IsDynamic(object) && !spawned)
        return false;
    object->OnRemove();
    // Out of the list being walked first, whatever its flags say now, so
    // that no entry is left pointing at a deleted object.
    TakeOut(list, object);
    RemoveWorldObject(world, object, spawned);
    return true;
}

}  // namespace

void SetWorldParticlesMaker(WorldParticlesMaker maker) { gParticlesMaker = maker; }
WorldParticlesMaker GetWorldParticlesMaker() { return gParticlesMaker; }

// ---- life of a world

cWorld::cWorld(cContext* context) : owner(context) {}

cWorld::~cWorld()
{
    ClearWorldObjects(this);
    ReleaseObjectList(objectList);
    ClearCollisionGrid(collisionGrid);
}

// Frees a list's storage and empties it.
static void EmptyList(cPtrList& list)
{
    ReleaseObjectList(list);
    list.count = 0;
}

// Deletes every entry the predicate accepts, then empties the list.
template <typename T, typename Owned>
static void DeleteAll(cPtrList& list, Owned&& owned)
{
    for (uint32_t i = 0; i < list.count; ++i)
        if (list.items[i] != nullptr && owned(list.At<T>(i)))
            delete list.At<T>(i);
    EmptyList(list);
}

cInstance* cWorld::MakePlainObjects(uint32_t count)
{
    plainObjects = std::make_unique<cInstance[]>(count);
    plainCount = count;
    return plainObjects.get();
}

void ClearWorldObjects(cWorld* world)
{
    EmptyList(WorldLists::Active(*world));
    EmptyList(WorldLists::Lights(*world));
    EmptyList(WorldLists::Always(*world));
    auto all = [](const void*) { return true; };
    // Queued objects were never listed anywhere else.
    DeleteAll<cInstance>(WorldLists::SpawnQueue(*world), all);
    // Plain sprites belong to their array.
    DeleteAll<cInstance>(WorldLists::Objects(*world),
                         [world](const cInstance* object) { return !IsPlainSprite(world, object); });
    DeleteAll<cLayer>(WorldLists::Layers(*world), all);
    DeleteAll<cViewGrid>(WorldLists::ViewGrids(*world), all);
    world->plainObjects.reset();
    world->plainCount = 0;
    world->protos.reset();
    world->protoCount = 0;
    world->particles.reset();
}

void ResetWorld(cWorld* world)
{
    ClearWorldObjects(world);
    world->viewWidth = 800;
    world->viewHeight = 600;
    world->viewLeft = 0;
    world->viewTop = 0;
    world->viewRight = 800;
    world->viewBottom = 600;
    world->viewCenterX = 400;
    world->viewCenterY = 300;
    ReserveObjectList(WorldLists::SpawnQueue(*world), kSpawnQueueCapacity, 0);
    WorldLists::SpawnQueue(*world).count = 0;
    gNextInstanceId = 0;
    if (gParticlesMaker != nullptr)
        world->particles = gParticlesMaker(kWorldParticleEmitters, kWorldParticleCount);
}

// ---- building the lists

// The view grid of a parallax pair: found among the world's or made.
static cViewGrid* GridForParallax(cWorld* world, float px, float py)
{
    for (uint32_t i = 0; i < WorldLists::ViewGrids(*world).count; ++i) {
        cViewGrid* grid = WorldLists::ViewGrids(*world).At<cViewGrid>(i);
        if (grid->ParallaxX() == px && grid->ParallaxY() == py)
            return grid;
    }
    // Sizes from a corrupt map's parallax are held to what a grid can take.
    auto fit = [](double v) { return int32_t(std::clamp<int64_t>(SaturatedInt(std::ceil(v)), 0, INT32_MAX / 2)); };
    auto cellSize = [&](float parallax) { return parallax > 1.0f ? fit(double(parallax) * 256.0) : int32_t(256); };
    auto covered = [&](int32_t size, float parallax) { return fit(double(size) * double(parallax)); };
    auto* grid = new cViewGrid();
    // A grid too large to make keeps no cells: its objects are never listed
    // by view, but the world stays sound.
    InitViewGrid(px, py, *grid, covered(world->GetLevelWidth(), px), covered(world->GetLevelHeight(), py), cellSize(px),
                 cellSize(py), world);
    PushObject(WorldLists::ViewGrids(*world), grid);
    return grid;
}

// A static object stands in its layer's view grid; one without a layer has
// no grid and is never listed.
static cViewGrid* StaticGridOf(cInstance* object)
{
    cViewGrid* grid = GridOf(object);
    if (grid == nullptr)
        OutputDebugPrintf("world: static object %d (type %d) has no layer and is not listed\n", object->GetId(),
                          int(object->GetProto()->type));
    return grid;
}

void BuildWorldLists(cWorld* world)
{
    for (uint32_t i = 0; i < WorldLists::Layers(*world).count; ++i) {
        cLayer* layer = WorldLists::Layers(*world).At<cLayer>(i);
        layer->grid = GridForParallax(world, layer->parallaxX, layer->parallaxY);
    }
    uint32_t always = 0, active = 0, lights = 0;
    for (uint32_t i = 0; i < WorldLists::Objects(*world).count; ++i) {
        cInstance* object = WorldLists::Objects(*world).At<cInstance>(i);
        if (object == nullptr || object->GetProto()->type == kTypeFolder)
            continue;
        UpdateCellRange(object);
        const uint16_t f = object->GetProto()->flags;
        if (f & PROTO_DYNAMIC) {
            if ((f & PROTO_UPDATED) && (f & PROTO_ALWAYS_UPDATED))
                ++always;
            else if (f & PROTO_UPDATED)
                ++active;
            else if (object->GetProto()->type == kTypeOmni && (f & PROTO_LIGHT_CHANNEL_2))
                ++lights;
        } else if (cViewGrid* grid = StaticGridOf(object)) {
            CountViewGridCells(*grid, CellRangeOf(object));
        }
    }
    for (uint32_t i = 0; i < WorldLists::ViewGrids(*world).count; ++i)
        AssignViewGridSlots(*WorldLists::ViewGrids(*world).At<cViewGrid>(i));
    auto fresh = [](cPtrList& list, uint32_t capacity) {
        list.count = 0;
        ReserveObjectList(list, capacity, 0);
    };
    fresh(WorldLists::Active(*world), active + kActiveListHeadroom);
    fresh(WorldLists::Lights(*world), lights + kLightsHeadroom);
    fresh(WorldLists::Always(*world), always + kAlwaysListHeadroom);
    std::vector<cInstance*> dynamic;
    for (uint32_t i = 0; i < WorldLists::Objects(*world).count; ++i) {
        cInstance* object = WorldLists::Objects(*world).At<cInstance>(i);
        // Dynamic objects, folders among them, are listed with or without a
        // layer; static ones other than folders go into their layer's grid
        // (the cells counted above).
        if (object == nullptr)
            continue;
        if (IsDynamic(object))
            dynamic.push_back(object);
        else if (object->GetProto()->type == kTypeFolder)
            continue;
        else if (cViewGrid* grid = GridOf(object))
            InsertViewGridObject(*grid, CellRangeOf(object), object);
    }
    ListWorldObjects(world, dynamic);
}

void UpdateCellRange(cInstance* object)
{
    const cViewGrid* grid = GridOf(object);
    if (grid == nullptr || grid->CellWidth() <= 0 || grid->CellHeight() <= 0)
        return;
    vec2 min, max;
    object->GetBounds(min, max);
    object->cellX0 = CellOf(FloorToInt(min.x), grid->HalfWidth(), grid->CellWidth(), grid->Columns());
    object->cellY0 = CellOf(FloorToInt(min.y), grid->HalfHeight(), grid->CellHeight(), grid->Rows());
    object->cellX1 = CellOf(CeilToInt(max.x), grid->HalfWidth(), grid->CellWidth(), grid->Columns());
    object->cellY1 = CellOf(CeilToInt(max.y), grid->HalfHeight(), grid->CellHeight(), grid->Rows());
}

// ---- the view

// The world's view as the globals give it to the code that maps between the
// screen and the world.
static void PublishView(const cWorld* world)
{
    gViewCenterX = world->GetViewCenterX();
    gViewCenterY = world->GetViewCenterY();
    gViewWidth = float(world->GetViewWidth());
    gViewHeight = float(world->GetViewHeight());
    gViewHalfWidth = gViewWidth * 0.5f;
    gViewHalfHeight = gViewHeight * 0.5f;
}

void SetViewRect(cWorld* world, float centerX, float centerY)
{
    world->viewCenterX = centerX;
    world->viewCenterY = centerY;
    world->viewLeft = centerX - float(world->viewWidth) * 0.5f;
    world->viewTop = centerY - float(world->viewHeight) * 0.5f;
    world->viewRight = world->viewLeft + float(world->viewWidth);
    world->viewBottom = world->viewTop + float(world->viewHeight);
    // Known from the camera's step on, not from the next frame drawn.
    PublishView(world);
}

static CellRange VisibleRange(float centerX, float centerY, int32_t width, int32_t height, const cViewGrid* grid)
{
    const int64_t cx = SaturatedInt(std::round(double(grid->ParallaxX() * centerX)));
    const int64_t cy = SaturatedInt(std::round(double(grid->ParallaxY() * centerY)));
    const int32_t hw = width / 2, hh = height / 2;
    return {CellOf(cx - hw, grid->HalfWidth(), grid->CellWidth(), grid->Columns()),
            CellOf(cy - hh, grid->HalfHeight(), grid->CellHeight(), grid->Rows()),
            CellOf(cx + hw, grid->HalfWidth(), grid->CellWidth(), grid->Columns()),
            CellOf(cy + hh, grid->HalfHeight(), grid->CellHeight(), grid->Rows())};
}

void SetGridView(float centerX, float centerY, int32_t width, int32_t height, cViewGrid* grid)
{
    if (grid->cellWidth <= 0 || grid->cellHeight <= 0)
        return;
    grid->current = VisibleRange(centerX, centerY, width, height, grid);
    grid->previous = grid->current;
}

void MoveGridView(float centerX, float centerY, int32_t width, int32_t height, cViewGrid* grid)
{
    if (grid->cellWidth <= 0 || grid->cellHeight <= 0)
        return;
    grid->previous = grid->current;
    grid->current = VisibleRange(centerX, centerY, width, height, grid);
}

void SetView(int32_t width, int32_t height, cWorld* world, float centerX, float centerY)
{
    world->viewWidth = width;
    world->viewHeight = height;
    SetViewRect(world, centerX, centerY);
    for (uint32_t i = 0; i < WorldLists::ViewGrids(*world).count; ++i)
        SetGridView(centerX, centerY, width, height, WorldLists::ViewGrids(*world).At<cViewGrid>(i));
    PruneVisibleLists(world);
    for (uint32_t i = 0; i < WorldLists::ViewGrids(*world).count; ++i)
        AddVisibleCellObjects(*WorldLists::ViewGrids(*world).At<cViewGrid>(i));
}

void SetViewCenter(float centerX, float centerY, cWorld* world)
{
    SetViewRect(world, centerX, centerY);
    for (uint32_t i = 0; i < WorldLists::ViewGrids(*world).count; ++i)
        MoveGridView(centerX, centerY, world->GetViewWidth(), world->GetViewHeight(), WorldLists::ViewGrids(*world).At<cViewGrid>(i));
    PruneVisibleLists(world);
    for (uint32_t i = 0; i < WorldLists::ViewGrids(*world).count; ++i)
        AddNewlyVisibleObjects(*WorldLists::ViewGrids(*world).At<cViewGrid>(i));
}

static bool RangesOverlap(const CellRange& a, const CellRange& b)
{
    return a.column0 <= b.column1 && b.column0 <= a.column1 && a.row0 <= b.row1 && b.row0 <= a.row1;
}

void PruneVisibleLists(cWorld* world)
{
    for (uint32_t i = 0; i < WorldLists::Layers(*world).count; ++i) {
        cLayer* layer = WorldLists::Layers(*world).At<cLayer>(i);
        const cViewGrid* grid = layer->grid;
        DropEntries(layer->drawList, [grid](cInstance* object) {
            if (!object->HasFlag(INSTANCE_LISTED))
                return false;
            if (grid != nullptr && RangesOverlap(CellRangeOf(object), grid->Current()))
                return false;
            // Still running: the range test deactivates it first.
            if (IsUpdated(object) && object->HasFlag(INSTANCE_ACTIVE) && object->HasFlag(INSTANCE_ENABLED))
                return false;
            object->ClearFlag(INSTANCE_LISTED);
            return true;
        });
    }
    auto unlisted = [](cInstance* object) { return !IsDynamic(object) && !object->HasFlag(INSTANCE_LISTED); };
    DropEntries(WorldLists::Active(*world), unlisted);
    DropEntries(WorldLists::Lights(*world), unlisted);
    DropEntries(WorldLists::Always(*world), unlisted);
}

bool RectIntersectsView(const cWorld* world, const vec2& min, const vec2& max)
{
    auto spans = [](float lo, float hi, float low, float high) { return lo >= low ? lo < high : hi > low; };
    return spans(min.x, max.x, world->GetViewLeft(), world->GetViewRight()) &&
           spans(min.y, max.y, world->GetViewTop(), world->GetViewBottom());
}

// ---- listing and removal

// The draw-list position of an object: after the entries of its image pair
// whose id is not greater, or at the end when the pair is new.
static uint32_t DrawListPosition(const cPtrList& list, const cInstance* object)
{
    const cProto* p = object->GetProto();
    uint32_t i = 0;
    while (i < list.count) {
        const cProto* q = list.At<cInstance>(i)->GetProto();
        if (q->image == p->image && q->image2 == p->image2)
            break;
        ++i;
    }
    while (i < list.count) {
        const cInstance* entry = list.At<cInstance>(i);
        if (entry->GetProto()->image != p->image || entry->GetProto()->image2 != p->image2 || entry->GetId() > object->GetId())
            break;
        ++i;
    }
    return i;
}

namespace {

// The image pair that groups an object in its layer's draw list.
struct ImagePair {
    const Orvo::Image* image;
    const Orvo::Image* image2;
    bool operator==(const ImagePair&) const = default;
};

struct ImagePairHash {
    size_t operator()(const ImagePair& pair) const
    {
        const std::hash<const void*> hash;
        return hash(pair.image) * 0x9E3779B97F4A7C15ull ^ hash(pair.image2);
    }
};

ImagePair PairOf(const cInstance* object)
{
    return {object->GetProto()->image, object->GetProto()->image2};
}

// Below this many objects a batch is listed one by one: each costs one walk
// of the draw list, less than building the batch's group table.
constexpr size_t kDrawListBatchMin = 8;

// Lists the objects one by one, each at its draw-list position.
void InsertEachObject(cPtrList& list, const std::vector<cInstance*>& objects)
{
    for (cInstance* object : objects)
        InsertObject(list, DrawListPosition(list, object), object);
}

// Lists a batch of objects of one layer in one pass, giving the order that
// listing them one by one gives. One-by-one listing keeps every image pair in
// one run of the list, in ascending id; from a list of that shape the result
// is: the list's groups in their order, each merged by id with the batch's
// members of its pair (an entry already listed goes first among equal ids,
// batch members keep the batch order among themselves), then the pairs new to
// the list in the order they first appear in the batch, each in ascending id.
// A list of any other shape takes the objects one by one.
void InsertDrawListBatch(cPtrList& list, const std::vector<cInstance*>& objects)
{
    if (objects.size() < kDrawListBatchMin || !list.ownsStorage) {
        InsertEachObject(list, objects);
        return;
    }
    // The runs of equal pairs already in the list, each one group.
    std::vector<uint32_t> runEnds;
    std::unordered_map<ImagePair, uint32_t, ImagePairHash> groupOf;
    for (uint32_t i = 0; i < list.count;) {
        const ImagePair pair = PairOf(list.At<cInstance>(i));
        uint32_t end = i + 1;
        for (; end < list.count && PairOf(list.At<cInstance>(end)) == pair; ++end) {
            if (list.At<cInstance>(end)->GetId() < list.At<cInstance>(end - 1)->GetId()) {
                InsertEachObject(list, objects);
                return;
            }
        }
        if (!groupOf.emplace(pair, uint32_t(runEnds.size())).second) {
            InsertEachObject(list, objects);  // a pair split over two runs
            return;
        }
        runEnds.push_back(end);
        i = end;
    }
    // The batch by group (new pairs numbered after the list's runs, in order
    // of first appearance), then by id; stable, so equal ids keep their order.
    struct Pending {
        uint32_t group;
        int32_t id;
        cInstance* object;
    };
    std::vector<Pending> pending;
    pending.reserve(objects.size());
    uint32_t groups = uint32_t(runEnds.size());
    for (cInstance* object : objects) {
        const auto [at, added] = groupOf.emplace(PairOf(object), groups);
        groups += added ? 1 : 0;
        pending.push_back({at->second, object->GetId(), object});
    }
    std::stable_sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
        return a.group != b.group ? a.group < b.group : a.id < b.id;
    });
    std::vector<void*> merged;
    merged.reserve(size_t(list.count) + pending.size());
    size_t next = 0;
    uint32_t i = 0;
    for (uint32_t group = 0; group < runEnds.size(); ++group) {
        for (; i < runEnds[group]; ++i) {
            const int32_t listedId = list.At<cInstance>(i)->GetId();
            for (; next < pending.size() && pending[next].group == group && pending[next].id < listedId; ++next)
                merged.push_back(pending[next].object);
            merged.push_back(list.items[i]);
        }
        for (; next < pending.size() && pending[next].group == group; ++next)
            merged.push_back(pending[next].object);
    }
    for (; next < pending.size(); ++next)
        merged.push_back(pending[next].object);
    // The capacity the one-by-one inserts would have grown to.
    uint32_t capacity = list.capacity;
    while (capacity < merged.size())
        capacity = capacity * 3 / 2 + 1;
    if (capacity != list.capacity)
        ReserveObjectList(list, capacity, list.count);
    std::copy(merged.begin(), merged.end(), list.items);
    list.count = uint32_t(merged.size());
}

// The update or light list the object belongs in, or null.
cPtrList* UpdateListOf(cWorld* world, const cInstance* object)
{
    const uint16_t protoFlags = object->GetProto()->flags;
    if (protoFlags & PROTO_UPDATED)
        return (protoFlags & PROTO_ALWAYS_UPDATED) ? &WorldLists::Always(*world) : &WorldLists::Active(*world);
    if (object->GetProto()->type == kTypeOmni && (protoFlags & PROTO_LIGHT_CHANNEL_2))
        return &WorldLists::Lights(*world);
    return nullptr;
}

}  // namespace

void ListWorldObject(cWorld* world, cInstance* object)
{
    if (object->GetDrawLayer() != nullptr)
        InsertObject(object->GetDrawLayer()->drawList, DrawListPosition(object->GetDrawLayer()->drawList, object), object);
    if (world == nullptr)
        return;
    if (cPtrList* list = UpdateListOf(world, object))
        PushObject(*list, object);
}

void ListWorldObjects(cWorld* world, const std::vector<cInstance*>& objects)
{
    // The batch split by layer, each part in batch order.
    std::vector<std::pair<cLayer*, std::vector<cInstance*>>> byLayer;
    size_t last = 0;
    for (cInstance* object : objects) {
        if (object->GetDrawLayer() == nullptr)
            continue;
        if (byLayer.empty() || byLayer[last].first != object->GetDrawLayer()) {
            last = 0;
            while (last < byLayer.size() && byLayer[last].first != object->GetDrawLayer())
                ++last;
            if (last == byLayer.size())
                byLayer.emplace_back(object->GetDrawLayer(), std::vector<cInstance*>{});
        }
        byLayer[last].second.push_back(object);
    }
    for (auto& [layer, part] : byLayer)
        InsertDrawListBatch(layer->drawList, part);
    if (world == nullptr)
        return;
    for (cInstance* object : objects) {
        if (cPtrList* list = UpdateListOf(world, object))
            PushObject(*list, object);
    }
}

void RemoveWorldObject(cWorld* world, cInstance* object, bool detach)
{
    const uint16_t protoFlags = object->GetProto()->flags;
    if (protoFlags & PROTO_UPDATED)
        TakeOut((protoFlags & PROTO_ALWAYS_UPDATED) ? WorldLists::Always(*world) : WorldLists::Active(*world), object);
    else if (object->GetProto()->type == kTypeOmni)
        TakeOut(WorldLists::Lights(*world), object);
    if (!detach)
        return;
    if (object->GetParent() != nullptr) {
        if (cFolder* folder = object->GetParent()->AsFolder())
            TakeOut(folder->children, object);
        object->SetParent(nullptr);
    }
    if (object->GetDrawLayer() != nullptr) {
        TakeOut(object->GetDrawLayer()->drawList, object);
        object->SetDrawLayer(nullptr);
    }
    if (!IsPlainSprite(world, object) && IsDynamic(object)) {
        TakeOut(WorldLists::Objects(*world), object);
        delete object;
    }
}

// ---- folders

bool IsTopFolderInRange(cFolder* parent, cInstance* object)
{
    return TopFolder(parent, object)->IsInRange();
}

void ActivateTopFolder(cFolder* parent, cInstance* object)
{
    cFolder* top = TopFolder(parent, object);
    top->SetFlag(INSTANCE_ACTIVE);
    top->Activate();
}

// ---- the tick

// The range pass over activeList: activation by range, then Update and
// PostUpdate of the active entries.
static void RangePass(cWorld* world)
{
    cPtrList& list = WorldLists::Active(*world);
    for (uint32_t i = 0; i < list.count; ++i) {
        cInstance* object = list.At<cInstance>(i);
        if (object == nullptr || !object->HasFlag(INSTANCE_ENABLED))
            continue;
        cFolder* parent = object->GetParent();
        const bool inRange = parent != nullptr ? IsTopFolderInRange(parent, object) : object->IsInRange();
        const bool active = object->HasFlag(INSTANCE_ACTIVE);
        if (inRange && !active) {
            if (parent != nullptr) {
                ActivateTopFolder(parent, object);
            } else {
                object->SetFlag(INSTANCE_ACTIVE);
                object->Activate();
            }
        } else if (!inRange && active) {
            object->Deactivate();
            object->ClearFlag(INSTANCE_ACTIVE);
        }
        // Activation may have listed objects: fetch the entry again.
        if (i < list.count && (object = list.At<cInstance>(i)) != nullptr && object->HasFlag(INSTANCE_ACTIVE))
            object->Update();
        if (i < list.count && (object = list.At<cInstance>(i)) != nullptr && object->HasFlag(INSTANCE_ACTIVE))
            object->PostUpdate();
    }
}

template <typename Step>
static void ForEachRunning(cPtrList& list, Step&& step)
{
    for (uint32_t i = 0; i < list.count; ++i) {
        cInstance* object = list.At<cInstance>(i);
        if (object != nullptr && object->HasFlag(INSTANCE_ACTIVE) && object->HasFlag(INSTANCE_ENABLED))
            step(object);
    }
}

void AddSpawnedObjects(cWorld* world)
{
    // Objects spawned by an Init join the queue and are taken in turn.
    for (uint32_t i = 0; i < WorldLists::SpawnQueue(*world).count; ++i) {
        cInstance* object = WorldLists::SpawnQueue(*world).At<cInstance>(i);
        WorldLists::SpawnQueue(*world).items[i] = nullptr;
        object->Init();
        if (object->HasFlag(INSTANCE_ENABLED)) {
            PushObject(WorldLists::Objects(*world), object);
            ListWorldObject(world, object);
            continue;
        }
        if (object->GetParent() != nullptr) {
            if (cFolder* folder = object->GetParent()->AsFolder())
                TakeOut(folder->children, object);
            object->SetParent(nullptr);
        }
        if (object->GetDrawLayer() != nullptr)
            TakeOut(object->GetDrawLayer()->drawList, object);
        delete object;
    }
    WorldLists::SpawnQueue(*world).count = 0;
}

void UpdateWorld(cWorld* world)
{
    RangePass(world);
    CollideObjectPairs(*world);
    ForEachRunning(WorldLists::Active(*world), [](cInstance* object) { object->Move(); });
    ForEachRunning(WorldLists::Active(*world), [](cInstance* object) { object->Advance(); });
    for (uint32_t i = 0; i < WorldLists::Always(*world).count; ++i) {
        cInstance* object = WorldLists::Always(*world).At<cInstance>(i);
        if (object == nullptr)
            continue;
        if (object->HasFlag(INSTANCE_ENABLED))
            object->Update();
        else if (RemoveIfDropped(world, WorldLists::Always(*world), i))
            --i;
    }
    for (uint32_t i = 0; i < WorldLists::Active(*world).count; ++i)
        if (RemoveIfDropped(world, WorldLists::Active(*world), i))
            --i;
    AddSpawnedObjects(world);
    if (world->GetParticles() != nullptr) {
        world->GetParticles()->SetDrawOffset(-world->GetViewLeft(), -world->GetViewTop());
        world->GetParticles()->Update();
    }
}

// ---- the frame

void DrawWorld(int32_t offsetX, int32_t offsetY, cWorld* world)
{
    gViewOriginX = float(offsetX);
    gViewOriginY = float(offsetY);
    PublishView(world);
    for (uint32_t i = 0; i < WorldLists::Layers(*world).count; ++i) {
        cLayer* layer = WorldLists::Layers(*world).At<cLayer>(i);
        layer->Draw();
        const bool player = std::strcmp(layer->GetName(), "player") == 0;
        if (player && world->GetParticles() != nullptr && Orvo::gCurrentGraphics != nullptr)
            world->GetParticles()->Draw(*Orvo::gCurrentGraphics);
    }
}

// ---- helpers

void EnableAllObjects(cWorld* world)
{
    const bool coinsWait = world->GetSettings()[SETTING_COINS_PER_RAIN] != 0;
    for (uint32_t i = 0; i < WorldLists::Objects(*world).count; ++i) {
        cInstance* object = WorldLists::Objects(*world).At<cInstance>(i);
        if (object == nullptr || (coinsWait && object->GetProto()->type == kTypeStaticCoin))
            continue;
        object->SetFlag(INSTANCE_ENABLED);
    }
}

cInstance* FindHero(cWorld* world)
{
    for (uint32_t i = 0; i < WorldLists::Objects(*world).count; ++i) {
        cInstance* object = WorldLists::Objects(*world).At<cInstance>(i);
        if (object != nullptr && object->GetProto()->type == kTypeHero)
            return object;
    }
    return nullptr;
}

cLayer* FindPlayerLayer(cWorld* world)
{
    for (uint32_t i = 0; i < WorldLists::Layers(*world).count; ++i) {
        cLayer* layer = WorldLists::Layers(*world).At<cLayer>(i);
        if (std::strcmp(layer->GetName(), "player") == 0)
            return layer;
    }
    return nullptr;
}

float RandomSigned(cWorld* world, float x)
{
    if (world->GetOwner() == nullptr)
        return 0.0f;
    int32_t& seed = world->GetOwner()->RandomSeed();
    seed = int32_t(uint32_t(seed) * 214013u + 2531011u);
    return float(seed >> 16) * x / 32768.0f;
}

void SetStaticCoinOrderReader(StaticCoinOrderReader reader) { gCoinOrder = reader; }

void CollectStaticCoins(cPtrList& list, cWorld* world)
{
    auto order = [](cInstance* coin) { return gCoinOrder != nullptr ? gCoinOrder(coin) : uint16_t(0); };
    for (uint32_t i = 0; i < WorldLists::Objects(*world).count; ++i) {
        cInstance* coin = WorldLists::Objects(*world).At<cInstance>(i);
        if (coin == nullptr || coin->GetProto()->type != kTypeStaticCoin)
            continue;
        const uint16_t number = order(coin);
        uint32_t at = 0;
        while (at < list.count && order(list.At<cInstance>(at)) <= number)
            ++at;
        InsertObject(list, at, coin);
    }
}

ObjectQuad BuildObjectQuad(cInstance* object)
{
    ObjectQuad quad;
    quad.left = object->GetX() + object->GetOffsetX();
    quad.top = object->GetY() + object->GetOffsetY();
    quad.right = quad.left + object->GetWidth();
    quad.bottom = quad.top + object->GetHeight();
    float corners[10];
    object->GetCorners(corners);
    for (int i = 0; i < 5; ++i)
        quad.points[i] = {corners[2 * i] + object->GetX(), corners[2 * i + 1] + object->GetY()};
    return quad;
}

void DisableObjectCollision(cInstance* object, cWorld* world)
{
    DisableSegmentsOnQuad(BuildObjectQuad(object), world->GetCollisionGrid());
}

cInstance* FindSegmentOwner(float x0, float y0, float x1, float y1, cWorld* world)
{
    const float segLeft = std::min(x0, x1), segRight = std::max(x0, x1);
    const float segTop = std::min(y0, y1), segBottom = std::max(y0, y1);
    for (uint32_t i = 0; i < WorldLists::Active(*world).count; ++i) {
        cInstance* object = WorldLists::Active(*world).At<cInstance>(i);
        if (object == nullptr || !(object->GetProto()->flags & PROTO_SWITCHABLE_EDGES))
            continue;
        const float left = object->GetX() + object->GetOffsetX(), top = object->GetY() + object->GetOffsetY();
        if (segRight < left || segLeft > left + object->GetWidth() || segBottom < top || segTop > top + object->GetHeight())
            continue;
        float p[10];
        object->GetCorners(p);
        // Edges 4 to 0, then i to i + 1; the segment is relative to the position.
        const float ax0 = x0 - object->GetX(), ay0 = y0 - object->GetY(), ax1 = x1 - object->GetX(), ay1 = y1 - object->GetY();
        for (int e = 0; e < 5; ++e) {
            const int from = e == 0 ? 4 : e - 1, to = e == 0 ? 0 : e;
            const float fx = p[2 * from], fy = p[2 * from + 1], tx = p[2 * to], ty = p[2 * to + 1];
            const bool forward = fx == ax0 && fy == ay0 && tx == ax1 && ty == ay1;
            const bool backward = fx == ax1 && fy == ay1 && tx == ax0 && ty == ay0;
            if (forward || backward)
                return object;
        }
    }
    return nullptr;
}
