// The elevator: a moving platform that shuttles between its start and a far
// end, on a straight line or along a smooth curve through the points of its
// folder's objects. It waits at both ends, may wait for the hero before its
// first trip, sinks under the hero, and may grow, shrink or fade on its way
// out and come back on its way home (a vanishing plate). Whatever stands
// on it moves with it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/world/map_types.hpp"
#include "game/world/unit.hpp"

// The elevator's modes.
enum eElevatorMode : int32_t {
    ELEVATOR_WAIT_HERO = 0,
    ELEVATOR_TRAVEL = 1,
    ELEVATOR_WAIT_START = 2,
    ELEVATOR_WAIT_END = 3,
};

// t < 0.5: (2t)^p / 2; else 1 - (2(1 - t))^p / 2.
float EaseInOutPow(float t, float p);

// A Catmull-Rom curve through a list of points, looked up by a parameter
// from 0 (the first point) to count - 1 (the last).
class cSplinePath {
public:
    // Drops the points and makes room for n.
    void Reserve(uint32_t n);
    void Append(const vec2& point) { points.push_back(point); }
    // Ready for lookups: no segment yet, the limit at the point count.
    void Init();
    // e (0 to 1) as a parameter: e x (count - 1).
    float ParamAt(float e) const;
    // Picks the segment and the fraction of the parameter (clamped to the
    // limit) and takes the segment's four control points, the indices
    // clamped to the list at both ends.
    void Seek(float u);
    // The curve's point at the parameter.
    vec2 PointAt(float u);
    uint32_t Count() const { return uint32_t(points.size()); }

private:
    std::vector<vec2> points;
    vec2 control[4];
    float fraction = 0;
    float limit = 0;
    float start = 0;
    int32_t segment = -1;  // -1: none yet
};

// The elevator's own map properties.
enum ElevatorProperty : uint16_t {
    PROP_ELEVATOR_FIRST_DELAY = 53,
    PROP_ELEVATOR_TRAVEL_X = 54,
    PROP_ELEVATOR_TRAVEL_Y = 55,
    PROP_ELEVATOR_TRAVEL_TIME = 56,
    PROP_ELEVATOR_WAIT_FOR_HERO = 57,
    PROP_ELEVATOR_SINK_DEPTH = 58,
    PROP_ELEVATOR_SINK_TIME = 59,
    PROP_ELEVATOR_EASE_POWER = 60,
    PROP_ELEVATOR_END_WAIT = 61,
    PROP_ELEVATOR_GROW_X = 62,
    PROP_ELEVATOR_GROW_Y = 63,
    PROP_ELEVATOR_FADE = 64,
    PROP_ELEVATOR_FOLLOW_PATH = 65,
    PROP_ELEVATOR_FACE_MOTION = 66,
};

class cElevator : public cUnit {
public:
    cElevator();
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // The elevator's own properties; others to the base.
    bool Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode) override;
    // Spawn position, sink ticks, category 2, the saved shape and alpha, the
    // first mode, the path.
    void Init() override;
    // One tick of the ride; the velocity takes it to its new place.
    void Update() override;
    void Advance() override;
    // The hero's touch puts it on board for the next update.
    void OnContact(cInstance* other) override;
    // The whole straight route, so the elevator stays active while any part
    // of it is in view.
    void GetBounds(vec2& min, vec2& max) override;
    bool IsMovingPlatform() override { return true; }
    // Back at the start, whole, about to begin again.
    void Reset() override;

    // Enters a mode; starting a trip of a plate that only grows or fades
    // plays "PLATE_START" or "PLATE_FINISH".
    void SetMode(int32_t newMode);
    // The curve through the folder's objects, relative to the spawn position.
    void BuildPath();
    bool HasPath() const;
    // The far end relative to the start: the path's last point, or the travel.
    vec2 FarEnd();

private:
    friend struct ElevatorTestAccess;

    int32_t FirstMode() const;
    // The box, offset and size grown by (g, h) about the centre.
    void Grow(float g, float h);
    void SetAlphas(uint8_t alpha);
    uint8_t FirstAlpha() const { return uint8_t(cornerColor[0] >> 24); }
    void TravelStep(vec2& offset);
    void PlayTravelSounds();

    int16_t travelX = 0, travelY = 0;
    int32_t travelTime = 1;  // ms, one way
    uint32_t firstDelay = 0;  // ms
    int32_t endWait = 0;  // ms
    uint8_t heroOnBoard = 0;
    int16_t sinkDepth = 0;  // pixels, down for positive values
    int16_t growX = 0, growY = 0;
    float savedBoxX = 0, savedBoxY = 0, savedBoxWidth = 0, savedBoxHeight = 0;
    float savedOffsetX = 0, savedOffsetY = 0, savedWidth = 0, savedHeight = 0;
    uint8_t savedAlpha = 255;
    uint8_t faceMotion = 0;
    uint8_t followPath = 0;
    uint8_t finishSoundPlayed = 0;
    uint8_t startSoundPlayed = 0;
    cSplinePath path;
    uint32_t clock = 0;  // ms, 0 at every change of mode
    uint8_t direction = 0;   // 0 out, 1 back
    uint8_t firstWaitPending = 1;
    uint8_t waitForHero = 0;
    int32_t sinkTime = 0;   // ms in the map, ticks after Init
    int32_t sinkCounter = 0;
    int16_t easePower = 0;  // hundredths; 0 means linear
    uint8_t fade = 0;
    int32_t mode = ELEVATOR_WAIT_HERO;
};
