// An entrance's face, wall and blink as tests reach them: a case reads the
// images it loaded, the grids and sparks of the crumbling wall and the
// blink's timing, and sets the clocks the drawing reads. The game asks an
// entrance only GetGateState().
#pragma once

#include "game/objects/entrance.hpp"

struct EntranceState {
    Orvo::Image*& eyePlateImage;
    Orvo::Image*& pupilImage;
    float& eyeRadius;
    Orvo::Image*& crystalImage;
    Orvo::Image*& gateImage;
    Orvo::Image*& blinkImage;
    cObjectHandle& raisedFlag;
    CrumbleGrid& crumble;
    CoverageGrid& coverage;
    cParticleSystem& sparks;
    float& blinkTime;
    uint32_t& openTime;
    bool& blinking;
    int32_t& blinkPause;
};

struct EntranceTestAccess {
    static EntranceState State(cEntrance& gate)
    {
        return {gate.eyePlateImage, gate.pupilImage, gate.eyeRadius, gate.crystalImage, gate.gateImage,
                gate.blinkImage,    gate.raisedFlag, gate.crumble,   gate.coverage,     gate.sparks,
                gate.blinkTime,     gate.openTime,   gate.blinking,  gate.blinkPause};
    }
};

inline EntranceState EntranceOf(cEntrance& gate) { return EntranceTestAccess::State(gate); }
