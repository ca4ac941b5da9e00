// A jump pad as tests reach it: a case reads its state, animation, kind,
// launch timer, corner deformation, wobble and preset as the hero lands on
// it and it throws him, and a backdrop's deformation the pad passed on. The
// level only creates and runs the pad; the hero reaches it through the pad's
// own methods.
#pragma once

#include "game/objects/jumpad.hpp"
#include "game/objects/jumpad_back.hpp"

struct JumpadFields {
    int32_t& state;
    cAnimPlayer& player;
    uint8_t& kind;
    uint32_t& launchTimer;
    float (&deformation)[8];
    float& wobbleX;
    float& wobbleY;
    cJumpadPreset*& preset;
};

struct JumpadTestAccess {
    static JumpadFields Fields(cJumpad& pad)
    {
        return {pad.state,       pad.player,  pad.kind,    pad.launchTimer,
                pad.deformation, pad.wobbleX, pad.wobbleY, pad.preset};
    }
    static float (&Deformation(cJumpadBack& back))[8] { return back.deformation; }
};

inline JumpadFields JumpadOf(cJumpad* pad) { return JumpadTestAccess::Fields(*pad); }
inline float (&BackdropDeformationOf(cJumpadBack* back))[8] { return JumpadTestAccess::Deformation(*back); }
