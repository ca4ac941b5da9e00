// The UI objects' state as tests reach it: a case reads what the keys, the
// updates and the input left in an object (a cloud's centre, a leaf's angle,
// a skew's push and spring, a horde's fish, a caret's place, a list's
// scroll, a button's cells) or puts it at the time, place or state a step
// starts from. The game itself reads and changes them through their methods.
#pragma once

#include "game/ui/edit_box.hpp"
#include "game/ui/fish_area.hpp"
#include "game/ui/list_box.hpp"
#include "game/ui/obj_button.hpp"
#include "game/ui/sprite_effects.hpp"
#include "game/ui/sprite_horde.hpp"
#include "game/ui/sprite_water.hpp"
#include "game/ui/text.hpp"

struct UiSpriteState {
    Orvo::Image*& image;
    Orvo::Color& color;
    std::string& drawMode;
    std::vector<SpriteHook>& preDrawHooks;
    SpriteHook& drawCallback;
    std::vector<SpriteHook>& postDrawHooks;
};

struct UiTextState {
    Orvo::Color& color;
    Orvo::Font*& font;
};

struct UiButtonState {
    Orvo::Image*& image;
    Orvo::Color& captionColor;
    Orvo::Font*& font;
    Orvo::Rect (&cells)[4];
    Orvo::Rect& hitRect;
    int& state;
    sListener*& listener;  // set without laying the button out again
};

struct UiListBoxState {
    Orvo::Color& itemColor;
    Orvo::Color& hoverColor;
    Orvo::Color& selectedColor;
    Orvo::Font*& font;
    int& hover;
    int& lineHeight;
    int& scroll;
};

struct UiEditBoxState {
    Orvo::Color& color;
    Orvo::Font*& font;
    int& caretX;
    int& caretHeight;
    int& caretIndex;
    bool& selecting;
};

struct UiCloudState {
    float& velocity;
    float& scaleX;
    float& scaleY;
    float& centreX;
    bool& wrapped;
};

struct UiLeafState {
    float& pivotX;
    float& pivotY;
    float& scaleX;
    float& phaseStep;
    float& angle;
};

struct UiEyesState {
    int& shown;
    int& timer;
};

struct UiClockState {
    int& time;
};

struct UiWaterState {
    Orvo::Image*& mask;
    Orvo::Image*& texture;
    std::unique_ptr<Orvo::Image>& combined;
    Orvo::Color& waterColor;
};

struct UiCausticState {
    cWaterMesh& meshA;
    cWaterMesh& meshB;
};

struct UiWaveState {
    cWaterMesh& mesh;
};

struct UiSkewState {
    int& noisePhaseX;
    float& noiseOffsetX;
    Orvo::TexturedVertex (&vertices)[6];
    float& pushX;
    float& pushY;
    float& velocityX;
    float& displacementX;
    float& displacementY;
    float& springX;
};

struct UiHordeState {
    FishHorde& horde;
};

struct UiFishAreaState {
    std::vector<AreaFish>& fish;
};

struct UiTestAccess {
    // Any sprite's common part (the effect sprites' own state is Of's).
    static UiSpriteState SpriteOf(sSprite& s)
    {
        return {s.image, s.color, s.drawMode, s.preDrawHooks, s.drawCallback, s.postDrawHooks};
    }
    static UiTextState Of(sText& s) { return {s.color, s.font}; }
    static UiButtonState Of(sObjButton& s)
    {
        return {s.image, s.captionColor, s.font, s.cells, s.hitRect, s.state, s.listener};
    }
    static bool& CheckboxHover(sObjCheckbox& s) { return s.hover; }
    static UiListBoxState Of(sListBox& s)
    {
        return {s.itemColor, s.hoverColor, s.selectedColor, s.font, s.hover, s.lineHeight, s.scroll};
    }
    static UiEditBoxState Of(sEditBox& s)
    {
        return {s.color, s.font, s.caretX, s.caretHeight, s.caretIndex, s.selecting};
    }
    static UiCloudState Of(sSpriteOblako& s) { return {s.velocity, s.scaleX, s.scaleY, s.centreX, s.wrapped}; }
    static UiLeafState Of(sSpriteLeaf& s) { return {s.pivotX, s.pivotY, s.scaleX, s.phaseStep, s.angle}; }
    static UiEyesState Of(sSpriteEyes& s) { return {s.shown, s.timer}; }
    static UiClockState Of(cButtonGlow& s) { return {s.time}; }
    static UiClockState Of(cAnimSprite& s) { return {s.time}; }
    static UiWaterState Of(sSpriteWater& s) { return {s.mask, s.texture, s.combined, s.waterColor}; }
    static UiCausticState Of(sSpriteCaustic& s) { return {s.meshA, s.meshB}; }
    static UiWaveState Of(sSpriteWave& s) { return {s.mesh}; }
    static UiSkewState Of(sSpriteSkew& s)
    {
        return {s.noisePhaseX,   s.noiseOffsetX,  s.vertices,      s.pushX,  s.pushY,
                s.velocityX,     s.displacementX, s.displacementY, s.springX};
    }
    static UiHordeState Of(sSpriteHorde& s) { return {s.horde}; }
    static UiFishAreaState Of(cFishArea& s) { return {s.fish}; }
};
