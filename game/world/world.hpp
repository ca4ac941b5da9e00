// The world container of one loaded level: the protos, plain sprites and
// objects of its map, its layers, terrain and view grids, its particle
// system and the lists that decide which objects are updated and drawn;
// its fixed per-tick update order and layered drawing; beside it the view
// globals every drawing routine maps world points to the screen with.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/world/collision_grid.hpp"
#include "game/world/map_types.hpp"
#include "game/world/math_helpers.hpp"
#include "game/world/proto.hpp"
#include "game/world/ptr_list.hpp"
#include "game/world/world_particles.hpp"

class cInstance;
class cContext;
class cLayer;
class cViewGrid;
class cFolder;

// The view of the world that last set or drew it: centre, size and half
// size, published whenever a view moves (so that code between frames, such
// as the hero's pointer steering, sees the same view whether frames are
// drawn or not), and the screen offset of the last draw (800 x 600 at the
// origin until a world sets its view).
extern float gViewCenterX, gViewCenterY;
extern float gViewOriginX, gViewOriginY;
extern float gViewWidth, gViewHeight;
extern float gViewHalfWidth, gViewHalfHeight;

// Level settings bytes.
enum LevelSetting : int {
    SETTING_FLAGS = 0,
    SETTING_ITEMS_GOAL = 1,
    SETTING_TIME_LIMIT = 2,  // u16, seconds
    SETTING_COIN_LIFETIME = 4,
    SETTING_COINS_PER_RAIN = 5,
};
constexpr int kLevelSettingsSize = 64;
constexpr int kRawHeaderSize = 128;

class cWorld {
public:
    // InitWorld: empty lists owning their storage, no particle system, the
    // default settings.
    explicit cWorld(cContext* owner = nullptr);
    // DestroyWorld: every object, layer, grid and list is freed.
    ~cWorld();
    // The world owns its objects; it is never copied.
    cWorld(const cWorld&) = delete;
    cWorld& operator=(const cWorld&) = delete;

    // The world's lists, which its own functions (world.cpp) keep: what the
    // objects, the screens and the tools read.
    const cPtrList& GetObjectList() const { return objectList; }
    const cPtrList& GetActiveList() const { return activeList; }
    const cPtrList& GetLayers() const { return layers; }
    const cPtrList& GetSpawnQueue() const { return spawnQueue; }
    const cPtrList& GetLights() const { return lights; }
    const cPtrList& GetAlwaysList() const { return alwaysList; }
    const cPtrList& GetViewGrids() const { return viewGrids; }
    // The terrain: objects switch its segments off and on and sweep through
    // it.
    cCollisionGrid& GetCollisionGrid() { return collisionGrid; }
    const cCollisionGrid& GetCollisionGrid() const { return collisionGrid; }
    // What the map reader and the object factory add: room for the map's
    // objects and layers (each list emptied), an object read from the map, a
    // layer (the world owns it) and an object spawned at run time,
    // which joins the world at the next update.
    void ReserveObjects(uint32_t count)
    {
        objectList.count = 0;
        ReserveObjectList(objectList, count, 0);
    }
    void AddObject(cInstance* object) { PushObject(objectList, object); }
    void ReserveLayers(uint32_t count)
    {
        layers.count = 0;
        ReserveObjectList(layers, count, 0);
    }
    void AddLayer(cLayer* layer) { PushObject(layers, layer); }
    void QueueSpawned(cInstance* object) { PushObject(spawnQueue, object); }

    // The map's tables: its raw header, its level settings bytes
    // (LevelSetting), its protos and its plain sprites, which the map reader
    // fills and the objects read.
    const uint8_t* GetRawHeader() const { return rawHeader; }
    const uint8_t* GetSettings() const { return settings; }
    uint32_t GetProtoCount() const { return protoCount; }
    cProto* GetProtos() const { return protos.get(); }
    uint32_t GetPlainCount() const { return plainCount; }
    cInstance* GetPlainObjects() const { return plainObjects.get(); }
    // What the map reader fills: the header and settings copied from the
    // file (kRawHeaderSize and kLevelSettingsSize bytes), and new proto and
    // plain sprite tables of the counts the file gives, returned to be
    // filled.
    void SetRawHeader(const uint8_t* header) { std::memcpy(rawHeader, header, kRawHeaderSize); }
    void SetSettings(const uint8_t* bytes) { std::memcpy(settings, bytes, kLevelSettingsSize); }
    cProto* MakeProtos(uint32_t count)
    {
        protos = std::make_unique<cProto[]>(count);
        protoCount = count;
        return protos.get();
    }
    cInstance* MakePlainObjects(uint32_t count);

    // The level's size in world units, as its map gives it (the map loader
    // sets it).
    int32_t GetLevelWidth() const { return levelWidth; }
    int32_t GetLevelHeight() const { return levelHeight; }
    void SetLevelSize(int32_t width, int32_t height)
    {
        levelWidth = width;
        levelHeight = height;
    }
    // The level context the world was made for; null where none is (tools,
    // tests of single objects).
    cContext* GetOwner() const { return owner; }
    // The level's particle system, which ResetWorld makes and
    // ClearWorldObjects frees; null between them.
    cWorldParticles* GetParticles() const { return particles.get(); }

    // The view: its size, edges and centre, which ResetWorld, SetView,
    // SetViewCenter and SetViewRect set.
    int32_t GetViewWidth() const { return viewWidth; }
    int32_t GetViewHeight() const { return viewHeight; }
    float GetViewLeft() const { return viewLeft; }
    float GetViewTop() const { return viewTop; }
    float GetViewRight() const { return viewRight; }
    float GetViewBottom() const { return viewBottom; }
    float GetViewCenterX() const { return viewCenterX; }
    float GetViewCenterY() const { return viewCenterY; }
    // A view placed by hand where no camera sets it (tests and benches):
    // stored as given, nothing derived from it.
    void PlaceViewSize(int32_t width, int32_t height)
    {
        viewWidth = width;
        viewHeight = height;
    }
    void PlaceViewEdges(float left, float top, float right, float bottom)
    {
        viewLeft = left;
        viewTop = top;
        viewRight = right;
        viewBottom = bottom;
    }
    void PlaceViewCenter(float centerX, float centerY)
    {
        viewCenterX = centerX;
        viewCenterY = centerY;
    }

private:
    friend void ResetWorld(cWorld* world);
    friend void SetView(int32_t width, int32_t height, cWorld* world, float centerX, float centerY);
    friend void SetViewRect(cWorld* world, float centerX, float centerY);
    friend void ClearWorldObjects(cWorld* world);
    friend struct WorldTestAccess;
    // The world's functions in world.cpp keep the lists through it.
    friend struct WorldLists;

    cPtrList objectList;   // every object in file order, then the spawned ones
    cPtrList activeList;   // listed, updated (0x0008) and not always updated
    cPtrList layers;       // cLayer, in drawing order; owned
    cPtrList spawnQueue;   // spawned objects waiting for the next update
    cPtrList lights;       // listed omni lights with the light channel 2 flag
    cPtrList alwaysList;   // listed, updated and always updated (0x1000)
    cCollisionGrid collisionGrid;
    cPtrList viewGrids;    // cViewGrid, one per distinct layer parallax pair; owned

    uint8_t rawHeader[kRawHeaderSize] = {};
    uint8_t settings[kLevelSettingsSize] = {1};
    uint32_t protoCount = 0;
    std::unique_ptr<cProto[]> protos;           // the map's proto table
    uint32_t plainCount = 0;
    std::unique_ptr<cInstance[]> plainObjects;  // the map's plain sprites (kTypePlain)

    int32_t levelWidth = 0, levelHeight = 0;
    cContext* owner = nullptr;
    std::unique_ptr<cWorldParticles> particles;

    int32_t viewWidth = 800, viewHeight = 600;
    float viewLeft = 0, viewTop = 0, viewRight = 800, viewBottom = 600;
    float viewCenterX = 400, viewCenterY = 300;
};

// Empties the world (ClearWorldObjects) and sets its defaults: view 800 x
// 600 centred on (400, 300), an empty spawn queue with room for 32, instance
// ids from 0, and a new particle system from the installed maker.
void ResetWorld(cWorld* world);
// Deletes every object the world owns and frees its lists, layers, grids,
// protos, plain sprites and particle system.
void ClearWorldObjects(cWorld* world);

// After loading: the view grids per parallax pair, the cell ranges, the
// static objects in their cells and the dynamic ones in their lists.
void BuildWorldLists(cWorld* world);
// One tick in the fixed order: range pass with Update and PostUpdate, the
// object contacts, Move, Advance, the always-updated list, removals, the
// spawn queue, the particles.
void UpdateWorld(cWorld* world);
// UpdateWorld's step for the spawn queue: each spawned object is
// initialised; an enabled one joins the object list and the lists, a
// disabled one is deleted.
void AddSpawnedObjects(cWorld* world);
// One frame: publishes the view globals and draws the layers in order, the
// particles right after each layer named "player".
void DrawWorld(int32_t offsetX, int32_t offsetY, cWorld* world);

void SetView(int32_t width, int32_t height, cWorld* world, float centerX, float centerY);
void SetViewCenter(float centerX, float centerY, cWorld* world);
void SetViewRect(cWorld* world, float centerX, float centerY);

// Whether the rectangle overlaps the world's view: in x, a rectangle that
// starts on or right of the view's left edge must start before its right
// edge, else it must end past the left edge (y the same).
bool RectIntersectsView(const cWorld* world, const vec2& min, const vec2& max);
// Enters an object into its layer's draw list (grouped by image pair, by
// instance id within a group) and into the world's update or light list.
void ListWorldObject(cWorld* world, cInstance* object);
// Lists many objects at once, in the order listing them one by one in the
// given order leaves; the draw lists are rebuilt once instead of walked and
// shifted for every object.
void ListWorldObjects(cWorld* world, const std::vector<cInstance*>& objects);
// Takes an object out of the update or light list; with detach also out of
// its folder and its layer, and a dynamic object made by the factory out of
// the object list, and deletes it.
void RemoveWorldObject(cWorld* world, cInstance* object, bool detach);
// Unlists the static objects whose cells left the view.
void PruneVisibleLists(cWorld* world);

// The object's cells in its layer's view grid, from its bounds.
void UpdateCellRange(cInstance* object);
// The visible cell range of a grid for a view centre and size; SetGridView
// makes it the previous range too, MoveGridView keeps the old one as the
// previous range.
void SetGridView(float centerX, float centerY, int32_t width, int32_t height, cViewGrid* grid);
void MoveGridView(float centerX, float centerY, int32_t width, int32_t height, cViewGrid* grid);

// Whether the top-most folder above the object is in range; ActivateTopFolder
// activates that folder and through it its enabled children.
bool IsTopFolderInRange(cFolder* parent, cInstance* object);
void ActivateTopFolder(cFolder* parent, cInstance* object);

// Enables every object, except static coins in a level with coin rain.
void EnableAllObjects(cWorld* world);
// The first object of the hero's type, or null.
cInstance* FindHero(cWorld* world);
// The first layer named exactly "player", or null.
cLayer* FindPlayerLayer(cWorld* world);
// A value in [-x, x) from the owner's random seed (unchanged without owner).
float RandomSigned(cWorld* world, float x);

// The order number of a static coin; the level objects install the reader
// at start-up (without one every coin counts as 0).
using StaticCoinOrderReader = uint16_t (*)(cInstance* coin);
void SetStaticCoinOrderReader(StaticCoinOrderReader reader);
// Inserts every static coin of the world into the list by its order
// number, ascending, each after the coins with an equal number.
void CollectStaticCoins(cPtrList& list, cWorld* world);

// The world rectangle of an object followed by its five outline points in
// world coordinates.
ObjectQuad BuildObjectQuad(cInstance* object);
// Switches off the terrain segments that lie on the object's outline.
void DisableObjectCollision(cInstance* object, cWorld* world);
// The first active object with switchable edges one of whose outline edges
// is exactly the segment, in either direction; null when none is.
cInstance* FindSegmentOwner(float x0, float y0, float x1, float y1, cWorld* world);
