// The placed object of a level: a positioned, sized, optionally rotated
// rectangle drawing one image of its proto with four corner colours, with
// the virtual operations the world runs every object through; and
// cDynamic, the instance that keeps a private copy of its proto.
#pragma once

#include <cstdint>
#include <memory>

#include "game/world/math_helpers.hpp"
#include "game/world/proto.hpp"
#include "game/world/transfer.hpp"

class cFolder;
class cLayer;
class cOmni;
class cKinematic;
class cWorld;
struct cContact;

// Instance flag bits.
enum InstanceFlag : uint16_t {
    INSTANCE_ENABLED = 0x1,
    INSTANCE_ACTIVE = 0x2,   // in range; Activate was called
    INSTANCE_LISTED = 0x4,   // entered into the draw and update lists through the view grid
    INSTANCE_SPAWNED = 0x8,  // made at run time
};

// What a path reads of a way point: the length of its segment to the next
// one. The way point class (a level object) carries this part and answers
// cInstance::AsWayPoint with it.
struct cPathPoint {
    float segmentLength = 0;
};

// The next instance id; the world reset sets it back to 0.
extern int32_t gNextInstanceId;

// Corners of a quad, in the order top-left, top-right, bottom-right,
// bottom-left.
enum Corner { CORNER_TL = 0, CORNER_TR = 1, CORNER_BR = 2, CORNER_BL = 3 };

class cInstance : public cTransfer {
public:
    cInstance();
    // The world owns every object and refers to it by address.
    cInstance(const cInstance&) = delete;
    cInstance& operator=(const cInstance&) = delete;
    // Handles to the instance read null from now on.
    ~cInstance() override;

    // Ids 39-45; any other id goes to the proto, and a binary read of an id
    // nobody owns steps over its value by its type code.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // Resolves the proto images through the image cache and scales the
    // corner alphas by the proto's multipliers (a * m >> 8).
    virtual void AfterLoad();
    // Every field 0 (corner colours white, second colours 0), then stores
    // world and proto. Returns 0.
    virtual int Setup(cWorld* world, cProto* proto);
    // The object header of the map record: parent number and the corner
    // colours (30 bytes).
    virtual void ReadHeader(cTransferBuffer* buffer);
    // Post-load set-up: UpdateBounds.
    virtual void Init();
    // Draws the proto image as a quad, or tiled over the rectangle.
    virtual void Draw();
    virtual void OnRemove();
    virtual void OnProjectileDone(cInstance* projectile);
    virtual void Update();
    virtual void PostUpdate();
    virtual void Move();
    virtual void Advance();
    virtual void OnContact(cInstance* other);
    virtual void OnCollide(cContact* contact, vec2* position, vec2* velocity);
    virtual cFolder* AsFolder();
    virtual cOmni* AsLight();
    virtual cKinematic* AsKinematic();
    virtual cPathPoint* AsWayPoint();
    virtual cInstance* GetInstance();
    virtual cLayer* GetLayer();
    virtual bool IsNonEmpty();
    // Debug views: the screen rectangle outlined in a packed colour; the
    // shape points joined in yellow with a white mark at the position.
    virtual void DebugDrawRect(uint32_t color);
    virtual void DebugDrawShape();
    virtual vec2 GetPosition();
    virtual vec2 GetSize();
    virtual void GetLocalBox(vec2& origin, vec2& size);
    virtual void GetRect(vec2& min, vec2& max);
    virtual vec2 GetCenter();
    // The five shape points relative to the position, flipped and rotated.
    virtual void GetCorners(float points[10]);
    // Sets x and y only (bounds and cells are not recomputed).
    virtual void SetPosition(float px, float py);
    virtual void GetBounds(vec2& min, vec2& max);
    virtual bool IsInRange();
    virtual void Activate();
    virtual void Deactivate();
    virtual vec2 GetVelocity();
    virtual bool IsMovingPlatform();
    virtual bool OnImpact(float force, cInstance* source, const vec2& point, uint8_t flag);
    virtual uint32_t GetSortKey();

    // The bounds of the rotated rectangle, relative to the position.
    void UpdateBounds();
    // A world point of this instance's layer on the screen.
    vec2 ToScreen(float wx, float wy) const;
    // The screen corners of the rectangle (offset, size) placed at the
    // pivot, in corner order: each local corner first moved by its pair of
    // cornerOffsets (eight floats, when given), then turned by `degrees`
    // about the pivot as Draw turns the sprite.
    void BuildSpriteCorners(const vec2& pivot, float degrees, const float* cornerOffsets, vec2 quad[4]) const;
    // The picture of Draw with another image and cel: tiled when the proto
    // asks for it (the offsets are then ignored), else one quad turned by
    // the rotation, its local corners first moved by the eight offsets when
    // given.
    void DrawImage(Orvo::Image* image, int cel, const float* cornerOffsets);
    bool HasFlag(uint16_t flag) const { return (flags & flag) != 0; }

    // What other objects, the world and the screens read of an instance
    // they hold by its base.
    cFolder* GetParent() const { return parent; }
    int16_t GetParentNumber() const { return parentNumber; }
    float GetX() const { return x; }
    float GetY() const { return y; }
    float GetOffsetX() const { return offsetX; }
    float GetOffsetY() const { return offsetY; }
    float GetWidth() const { return width; }
    float GetHeight() const { return height; }
    float GetRotation() const { return rotation; }
    // The layer the instance is placed in (GetLayer answers a layer
    // object with itself).
    cLayer* GetDrawLayer() const { return layer; }
    cProto* GetProto() const { return proto; }
    uint16_t GetFlags() const { return flags; }
    uint32_t GetCornerColor(int corner) const { return cornerColor[corner]; }
    uint32_t GetSecondColor(int corner) const { return secondColor[corner]; }
    int32_t GetId() const { return id; }
    int32_t GetCellX0() const { return cellX0; }
    int32_t GetCellY0() const { return cellY0; }
    int32_t GetCellX1() const { return cellX1; }
    int32_t GetCellY1() const { return cellY1; }
    uint16_t GetCollisionCategory() const { return collisionCategory; }
    cWorld* GetWorld() const { return world; }

    // What the world's lists, folders and spawners change of an instance
    // they did not make themselves.
    void SetFlag(uint16_t flag) { flags = uint16_t(flags | flag); }
    void ClearFlag(uint16_t flag) { flags = uint16_t(flags & ~flag); }
    void SetParent(cFolder* folder) { parent = folder; }
    void SetDrawLayer(cLayer* placed) { layer = placed; }
    void SetRotation(float degrees) { rotation = degrees; }
    // Sets x and y and nothing else, whatever SetPosition does for the
    // object's own class.
    void PlaceAt(float px, float py)
    {
        x = px;
        y = py;
    }

protected:
    cFolder* parent = nullptr;
    float x = 0, y = 0;
    float offsetX = 0, offsetY = 0;
    float width = 0, height = 0;
    float rotation = 0;  // degrees; 0 is axis-aligned
    cLayer* layer = nullptr;
    cProto* proto = nullptr;
    uint16_t flags = 0;
    uint32_t cornerColor[4] = {};
    uint32_t secondColor[4] = {};
    float boundsMinX = 0, boundsMinY = 0, boundsMaxX = 0, boundsMaxY = 0;
    uint16_t collisionCategory = 0;
    cWorld* world = nullptr;

protected:
    // Repeats the image over the rectangle from world coordinates. With a
    // quad (world corners top-left, top-right, bottom-right, bottom-left)
    // the pieces are placed bilinearly inside it instead of the rectangle;
    // the texture phase still comes from the rectangle's position.
    void DrawTiled(Orvo::Image* image, const vec2* worldQuad = nullptr);

private:
    // The cell range and the lights' colours are worked out outside the
    // class, by the world's grid and the level's lights.
    friend void UpdateCellRange(cInstance* object);
    friend void ApplyLights(cInstance* object);
    friend class cObjectHandle;
    friend struct InstanceTestAccess;

    int16_t parentNumber = 0;  // 1-based folder number in the map's object list, 0 for none
    int32_t id = 0;
    // The view-grid cells the bounds cover (inclusive); wide enough for
    // grids of more than 256 columns or rows.
    int32_t cellX0 = 0, cellY0 = 0, cellX1 = 0, cellY1 = 0;
    // Shared with the cObjectHandles that name this instance; cleared when
    // it is destroyed.
    std::shared_ptr<cInstance*> handleSlot;
};

// An instance with a private copy of its proto; the base of every other
// object class.
class cDynamic : public cInstance {
public:
    cDynamic();
    // Copies the given proto (when there is one) into protoCopy first.
    int Setup(cWorld* world, cProto* proto) override;

    const cProto& GetProtoCopy() const { return protoCopy; }
    // What a spawner changes of the copy of an object it made: the image
    // it shows.
    void SetProtoImage(Orvo::Image* image) { protoCopy.image = image; }

protected:
    cProto protoCopy;

private:
    friend struct InstanceTestAccess;
};

// Turns a local point by the 1024-entry tables at the instance rotation
// (degrees): (px c + py s, -px s + py c). Nothing turns at exactly 0.
vec2 TableRotate(float rotation, float px, float py);
// Per channel of two packed colours: b + (a - b) * t, rounded.
uint32_t LerpColor(uint32_t a, uint32_t b, float t);
