// A large bubble as tests reach it: a case reads its glints, wobble, pulse
// and age as it grows and rises, and sets its clock, end time and glow image
// to look at one moment of its life. The level only creates, runs and pops
// it. A bubble vent's emitters a case reads as it starts and runs them.
#pragma once

#include "game/effects/bubble.hpp"

struct BubbleFields {
    sBubbleGlint (&glints)[cBubble::kGlintCount];
    int32_t& wobble;
    float& glintAngleBase;
    Orvo::Image*& glowImage;
    float& scaleX;
    float& scaleY;
    int32_t& age;
    int32_t& endTime;
};

struct BubbleTestAccess {
    static BubbleFields Fields(cBubble& bubble)
    {
        return {bubble.glints, bubble.wobble, bubble.glintAngleBase, bubble.glowImage,
                bubble.scaleX, bubble.scaleY, bubble.age,            bubble.endTime};
    }
    using SourceEmitters = cParticleEmitter (&)[cBubbleSource::kEmitterCount];
    static SourceEmitters Emitters(cBubbleSource& source) { return source.emitters; }
};

inline BubbleFields BubbleOf(cBubble& bubble) { return BubbleTestAccess::Fields(bubble); }
inline BubbleTestAccess::SourceEmitters EmittersOf(cBubbleSource& source) { return BubbleTestAccess::Emitters(source); }
