/*
 * Chooses the class for a UI record and translates its text properties into typed fields.
 * CreateObjectByKind makes the empty object; ApplyObjectProperties then finds its family by
 * dynamic_cast and runs one loop over its properties, in which a repeated key overwrites the
 * earlier one and an unknown key is ignored. The Property functions at the end do the text
 * conversion for these loops and for the classes that read further keys of their own. For sprites
 * the final colour and draw mode also decide which draw hooks are installed.
 */
#include "game/ui/object_factory.hpp"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "game/ui/dtm_database.hpp"
#include "game/ui/edit_box.hpp"
#include "game/ui/fish_area.hpp"
#include "game/ui/list_box.hpp"
#include "game/ui/obj_button.hpp"
#include "game/ui/object_bar.hpp"
#include "game/ui/particle_interface.hpp"
#include "game/ui/sprite.hpp"
#include "game/ui/sprite_effects.hpp"
#include "game/ui/sprite_horde.hpp"
#include "game/ui/sprite_water.hpp"
#include "game/ui/text.hpp"

namespace {

// The bar (1) and the decorative effect sprites (2 to 15); any other subtype
// is a plain sprite.
std::unique_ptr<sObject> CreateSpriteBySubtype(int subtype)
{
    switch (subtype) {
    case 1: return std::make_unique<sObjectBar>();
    case 2: return std::make_unique<sSpriteLeaf>();
    case 3: return std::make_unique<sSpriteOblako>();
    case 4: return std::make_unique<sSpriteWater>();
    case 5: return std::make_unique<cEmitterInterface>();
    case 6: return std::make_unique<cParticleInterface>();
    case 7: return std::make_unique<sSpriteHorde>();
    case 8: return std::make_unique<sSpriteCaustic>();
    case 9: return std::make_unique<sSpriteWave>();
    case 10: return std::make_unique<sSpriteSkew>();
    case 11: return std::make_unique<sSpriteEyes>();
    case 12: return std::make_unique<cFishArea>();
    case 13: return std::make_unique<cMapArrow>();
    case 14: return std::make_unique<cButtonGlow>();
    case 15: return std::make_unique<cAnimSprite>();
    default: return std::make_unique<sSprite>();
    }
}

}  // namespace

// The subtype matters for sprites, buttons and boxes alone. An unlisted subtype falls back to a
// default class of its kind, while an unlisted kind gives null, which the caller has to check for.
std::unique_ptr<sObject> CreateObjectByKind(int kind, int subtype)
{
    switch (kind) {
    case OBJECT_KIND_MENU:
        return std::make_unique<sMenu>();
    case OBJECT_KIND_DIALOG:
        return std::make_unique<sDialog>();
    case OBJECT_KIND_SPRITE:
        return CreateSpriteBySubtype(subtype);
    case OBJECT_KIND_TEXT:
        return std::make_unique<sText>();
    case OBJECT_KIND_BUTTON:
        if (subtype == 1)
            return std::make_unique<sObjCheckbox>();
        return std::make_unique<sObjButton>();
    case OBJECT_KIND_BOX:
        if (subtype == 1)
            return std::make_unique<sListBox>();
        if (subtype == 2)
            return std::make_unique<sEditBox>();
        return std::make_unique<sUnkn>();
    default:
        return nullptr;
    }
}

// The result lets a caller's loop skip its own comparisons once a key has been used here. The
// values go through PropertyCoordinate, so the rectangle stays within the coordinate limit.
bool ApplyRectKey(sObject& object, const ObjectProperty& property)
{
    if (property.name == "_intX")
        object.x = PropertyCoordinate(property.value);
    else if (property.name == "_intY")
        object.y = PropertyCoordinate(property.value);
    else if (property.name == "_intWidth")
        object.width = PropertyCoordinate(property.value);
    else if (property.name == "_intHeight")
        object.height = PropertyCoordinate(property.value);
    else
        return false;
    return true;
}

namespace {

void ApplyMainKeys(sMain& main)
{
    // A field whose key is missing keeps the value it had before.
    for (const ObjectProperty& property : main.properties) {
        if (property.name == "_strNameGame")
            main.gameName = property.value;
        else if (property.name == "_strCompany")
            main.company = property.value;
        else if (property.name == "_strVersion")
            main.version = property.value;
        else if (property.name == "_intXResolution")
            main.xResolution = PropertyInt(property.value);
        else if (property.name == "_intYResolution")
            main.yResolution = PropertyInt(property.value);
    }
}

}  // namespace

// Fills the sprites', text boxes' and buttons' own fields from their keys.
struct ObjectKeys {
    static void Sprite(sSprite& sprite);
    static void Text(sText& text);
    static void Button(sObjButton& button);
};

void ObjectKeys::Sprite(sSprite& sprite)
{
    // Opaque white and normal mode are the neutral state: if no key changes them, no hooks are
    // added below.
    sprite.color = Orvo::Color(255, 255, 255, 255);
    sprite.drawMode = "NORMAL";
    for (const ObjectProperty& property : sprite.properties) {
        if (ApplyRectKey(sprite, property))
            continue;
        // The order of the two colour keys counts. PropertyColor returns alpha 255, so an alpha of
        // 128 survives when it follows the colour key and is lost when it precedes it.
        if (property.name == "_keyImg")
            sprite.image = sprite.UseDtmImage(property.value);
        else if (property.name == "_colorItemSpr")
            sprite.color = PropertyColor(property.value);
        else if (property.name == "_intAlphaSpr")
            sprite.color = Orvo::Color(sprite.color, PropertyInt(property.value));
        else if (property.name == "_strModeDraw")
            sprite.drawMode = property.value;
    }
    const Orvo::Color& c = sprite.color;
    // Decided after the loop, because both the colour and the alpha key can change the result.
    // Opaque white would leave the image as it is, so such a sprite is spared the tint calls. Each
    // hook before drawing needs its partner after it, or the graphics state would carry over to
    // whatever is drawn next.
    if (c.GetRed() != 255 || c.GetGreen() != 255 || c.GetBlue() != 255 || c.GetAlpha() != 255) {
        sprite.preDrawHooks.push_back(TintOnHook);
        sprite.postDrawHooks.push_back(TintOffHook);
    }
    if (sprite.drawMode == "ADD") {
        sprite.preDrawHooks.push_back(AdditiveOnHook);
        sprite.postDrawHooks.push_back(AdditiveOffHook);
    }
    // sSprite::Draw draws nothing while the callback is null, so this assignment is what makes the
    // sprite appear.
    sprite.drawCallback = DrawSpriteImage;
}

void ObjectKeys::Text(sText& text)
{
    // Alpha 0 remains just when no colour key is given, since PropertyColor supplies 255.
    text.color = Orvo::Color(255, 255, 255, 0);
    for (const ObjectProperty& property : text.properties) {
        if (ApplyRectKey(text, property))
            continue;
        if (property.name == "_keyText")
            text.text = GetDtmText(property.value);
        else if (property.name == "_intAlign")
            text.justification = PropertyInt(property.value);
        else if (property.name == "_strFontName")
            text.fontName = property.value;
        else if (property.name == "_intLineSpacing")
            text.lineSpacing = PropertyInt(property.value);
        else if (property.name == "_colorItem")
            text.color = PropertyColor(property.value);
    }
}

void ObjectKeys::Button(sObjButton& button)
{
    // As for texts, the default has alpha 0 and a colour key brings 255.
    button.captionColor = Orvo::Color(255, 255, 255, 0);
    for (const ObjectProperty& property : button.properties) {
        if (ApplyRectKey(button, property))
            continue;
        // The values of the text and image keys are passed to lookups; they are not the caption or
        // a picture themselves.
        if (property.name == "_keyText")
            button.caption = GetDtmText(property.value);
        else if (property.name == "_keyImg")
            button.image = button.UseDtmImage(property.value);
        else if (property.name == "_intDeltaX")
            button.captionDeltaX = PropertyCoordinate(property.value);
        else if (property.name == "_intDeltaY")
            button.captionDeltaY = PropertyCoordinate(property.value);
        else if (property.name == "_strFontName")
            button.fontName = property.value;
        else if (property.name == "_colorItem")
            button.captionColor = PropertyColor(property.value);
    }
}

void ApplyObjectProperties(sObject& object)
{
    object.SetVisible(true);
    // A cast also matches derived classes, so an sObjectBar or a cEmitterInterface gets its
    // rectangle, image and colour from the sprite branch. The first match wins, and an object of
    // none of these types is only made visible.
    if (auto* main = dynamic_cast<sMain*>(&object))
        ApplyMainKeys(*main);
    else if (auto* sprite = dynamic_cast<sSprite*>(&object))
        ObjectKeys::Sprite(*sprite);
    else if (auto* text = dynamic_cast<sText*>(&object))
        ObjectKeys::Text(*text);
    else if (auto* button = dynamic_cast<sObjButton*>(&object))
        ObjectKeys::Button(*button);
}

int PropertyInt(const std::string& value)
{
    // The width of long depends on the platform. Where it is wider than int, the two tests do the
    // limiting; where it is the same, strtol has already stopped at the ends. Either way
    // "3000000000" gives 2147483647, and " 12px" gives 12.
    long v = std::strtol(value.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return int(v);
}

float PropertyFloat(const std::string& value)
{
    // The text "1e50" fits a double but not a float and becomes FLT_MAX. strtod also accepts "inf"
    // and "nan", and those pass through unchanged, so a caller that needs an ordinary number must
    // test for them.
    double v = std::strtod(value.c_str(), nullptr);
    // A finite value beyond the float range has no float; it stops at the
    // range's ends.
    if (std::isfinite(v) && std::fabs(v) > FLT_MAX)
        return v < 0 ? -FLT_MAX : FLT_MAX;
    return float(v);
}

int PropertyCoordinate(const std::string& value)
{
    // Clamping comes after the integer limit, so "5000000" becomes 1000000.
    return std::clamp(PropertyInt(value), -kMaxObjectCoordinate, kMaxObjectCoordinate);
}

Orvo::Color PropertyColor(const std::string& value)
{
    // The shifts work on an unsigned value, so a negative number is read by its bit pattern: -1
    // gives white. The number 65535 has its low two bytes set and gives red 255, green 255, blue
    // 0. The top byte is ignored.
    const uint32_t v = uint32_t(PropertyInt(value));
    return Orvo::Color(int(v & 255), int((v >> 8) & 255), int((v >> 16) & 255), 255);
}
