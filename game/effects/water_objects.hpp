// The map objects that draw a level's water: the plane seen from above, its
// mirror, the surface border, the caustic light and the waterfall with its
// scrolling overlay. They never collide; their work is drawing, in screen
// coordinates taken from their world rectangle and their layer's parallax.
#pragma once

#include <cstdint>
#include <memory>

#include "game/effects/water_mesh.hpp"
#include "game/world/map_types.hpp"
#include "game/world/unit.hpp"

// A rectangle on the screen: origin and size.
struct sScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
};

// The bounding box of the object's rectangle with its layer's parallax.
sScreenRect WaterProjectedRect(const cInstance& object);
// The bounding box of the rectangle's top edge seen from far (the layer's
// parallax) and from near (x parallax 0, y parallax nearParallax).
sScreenRect WaterPlaneRect(const cInstance& object, float nearParallax);

// The water objects' own map properties: the plane's (the mirror's too),
// the caustic's and the waterfall's.
enum WaterPlaneProperty : uint16_t {
    PROP_WATER_PLANE_NEAR_PARALLAX = 72,
};
enum WaterCausticProperty : uint16_t {
    PROP_WATER_CAUSTIC_START_PHASE = 53,
    PROP_WATER_CAUSTIC_AMPLITUDE = 54,
    PROP_WATER_CAUSTIC_SCALE_X = 93,
    PROP_WATER_CAUSTIC_SCALE_Y = 94,
    PROP_WATER_CAUSTIC_PERIOD = 95,
};
enum WaterfallProperty : uint16_t {
    PROP_WATERFALL_FLOW_ANGLE = 92,
    PROP_WATERFALL_U_REPEAT = 93,
    PROP_WATERFALL_V_REPEAT = 94,
    PROP_WATERFALL_PERIOD = 95,
    PROP_WATERFALL_OVERLAY_ALPHA = 96,
};

// The water surface seen from above: a rippling mesh whose near edge
// follows the camera with its own parallax.
class cWaterPlane : public cUnit {
public:
    static std::unique_ptr<cInstance> Create();

    // The near parallax (72); other ids the instance's.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // The bounds, the spawn position and the mesh.
    void Init() override;
    // The mesh's waves move on; it is laid out on the current screen
    // rectangle.
    void Update() override;
    // Laid out again on the screen rectangle of the view it is drawn in,
    // then drawn.
    void Draw() override;
    // The mesh on the current screen rectangle: a tick of its waves, or
    // only its layout.
    virtual void LayOutMesh(bool tick);

protected:
    cWaterMesh mesh;

private:
    friend struct DecorTestAccess;

    float nearParallax = 1.0f;
};

// The reflection under the surface: a mesh rippling sideways over the
// projected rectangle. Its near parallax is kept but not used.
class cWaterMirror : public cWaterPlane {
public:
    static std::unique_ptr<cInstance> Create();
    void Init() override;
    void LayOutMesh(bool tick) override;
};

// The band of the surface line: a mesh rippling up and down over the
// projected rectangle, scrolling with the camera.
class cWaterBorder : public cUnit {
public:
    static std::unique_ptr<cInstance> Create();
    void Init() override;
    void Update() override;
    // Laid out again on the screen rectangle of the view it is drawn in,
    // then drawn.
    void Draw() override;

private:
    friend struct DecorTestAccess;

    cWaterMesh mesh;
};

// Caustic light: the image stretched over the projected rectangle in
// double-multiply mode, its texture circling once every two periods and
// following the camera against the layer's parallax.
class cWaterCaustic : public cUnit {
public:
    static std::unique_ptr<cInstance> Create();

    // Start phase (53), amplitude (54), scales (93, 94) and period (95);
    // other ids the instance's.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // The bounds, the spawn position, the start phase.
    void Init() override;
    // The phase, around two periods.
    void Update() override;
    // Nothing without an image of some size or without a period.
    void Draw() override;

private:
    friend struct DecorTestAccess;

    uint32_t phase = 0;       // ms
    uint32_t period = 0;      // ms; 0 stands still and draws nothing
    uint16_t amplitude = 0;   // texture pixels
    uint32_t startPhase = 0;  // ms
    float scaleX = 1.0f, scaleY = 1.0f;
};

// A waterfall: the proto's first image drawn as a plain instance, with the
// second image over it scrolling along the flow direction.
class cWaterfall : public cDynamic {
public:
    static std::unique_ptr<cInstance> Create();

    // Flow angle (92), repeats (93, 94), period (95) and overlay alpha (96);
    // other ids the instance's.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // The flow angle is given in degrees and kept in radians.
    void AfterLoad() override;
    void Init() override;
    void Update() override;
    // The base image, then the overlay when there is a second image with a
    // size and a period to scroll by.
    void Draw() override;

    // The overlay's scroll at the current time, in repeats of the second
    // image along u and v.
    vec2 FlowOffset() const;

private:
    friend struct DecorTestAccess;

    int32_t timer = 0;     // ms
    float flowAngle = 0;   // radians after loading
    float uRepeat = 0, vRepeat = 0;
    uint16_t period = 0;   // ms per repeat along the flow
    uint8_t overlayAlpha = 0;
};
