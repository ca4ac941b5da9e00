// Every effect sprite with every key of every effect class set to one
// extreme value, updated, pointed at and drawn into a software image: the
// values come from the UI database file, so none of them may crash, hang or
// write outside the image.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/app/rand.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "game/ui/fish_area.hpp"
#include "game/ui/object_factory.hpp"
#include "game/ui/sprite_horde.hpp"
#include "game/ui/sprite_water.hpp"
#include "game/world/math_helpers.hpp"
#include "tests/support/ui_test_access.hpp"

namespace {

// One flat list serves every subtype: each sprite is given all of these keys, whichever of them
// its class reads. A key missing here is not pushed to its extremes, so a new effect key has to be
// added to be covered.
const char* const kEffectKeys[] = {
    "_floatVelocity",    "_floatAngleBase",     "_floatAngleDelta",   "_intCenterX",        "_intCenterY",
    "_intPeriod",        "_intHideBaseDelay",   "_intHideNoiseDelay", "_intShowBaseDelay",  "_intShowNoiseDelay",
    "_intRotatePeriod",  "_intRotatePhase",     "_intOpacityPeriod",  "_intOpacityPhase",   "_intOpacityMin",
    "_intScalePeriod",   "_intScalePhase",      "_floatScaleMin",     "_floatScaleMax",     "_intMaxParticles",
    "_intMaxEmitters",   "_floatStartScale",    "_floatCenterScale",  "_floatFinishScale",  "_floatStartRotate",
    "_floatCenterRotate", "_floatFinishRotate", "_colorItemCenter",   "_colorItemFinish",   "_intCenterOpacity",
    "_intFinishOpacity", "_floatCenterParam",   "_intRepeat",         "_intAdd",            "_intExternalForce",
    "_floatDamp",        "_floatForceX",        "_floatForceY",       "_floatFloorY",       "_intSinPeriod",
    "_floatSinAmpl",     "_floatCenterX",       "_floatCenterY",      "_floatRate",         "_intMinTime",
    "_intDeltaTime",     "_intStartDelay",      "_intPosType",        "_floatPosRadius2",   "_floatVelX",
    "_floatVelY",        "_floatVelRadius1",    "_floatVelRadius2",   "_floatVelScale",     "_floatDeltaRed",
    "_floatDeltaGreen",  "_floatDeltaBlue",     "_floatStartAngle",   "_floatStartDeltaAngle", "_intNumFish0",
    "_intNumFish1",      "_intNumSquad",        "_floatScale",        "_intNumFish",        "_floatTexScaleX",
    "_floatTexScaleY",   "_intVelocity",        "_colorItemWater",    "_intAlphaColor",     "_floatAngle",
    "_intSide",          "_floatNoiseX",        "_floatNoiseY",       "_intNoisePeriodX",   "_intNoisePeriodY",
};

// Builds a w x h image of half-transparent white: alpha 0x80 is 128 of 255. The caller owns the
// result and must keep it while sprites point at it.
std::unique_ptr<Orvo::MemoryImage> Picture(int w, int h)
{
    auto image = std::make_unique<Orvo::MemoryImage>();
    image->Create(w, h);
    // The pixels are filled as one run of w * h values, row after row without gaps.
    for (int i = 0; i < w * h; ++i)
        image->GetBits()[i] = 0x80FFFFFFu;
    return image;
}

}  // namespace

TEST(UiEffectExtremes, NoKeyValueBreaksAnEffectSprite)
{
    // Declared outside the value loop so that it outlives the sprites, which get only its raw
    // pointer.
    auto picture = Picture(8, 4);
    Orvo::MemoryImage frame;
    frame.Create(64, 48);
    // Each text goes to integer, float and colour keys alike, so "nan" also reaches integer keys
    // and "2147483647" also reaches float ones. 3.4e38 lies just below the largest finite float,
    // and 1e-30 is tiny but not zero.
    const char* const values[] = {"2147483647", "-2147483648", "3.4e38", "-3.4e38", "1e-30", "nan", "inf", "0", "5"};
    for (const char* value : values) {
        ObjectList list;
        for (int subtype = 2; subtype <= 15; ++subtype) {
            std::unique_ptr<sObject> made = CreateObjectByKind(OBJECT_KIND_SPRITE, subtype);
            auto* sprite = dynamic_cast<sSprite*>(made.get());
            // A subtype that the factory cannot make as a sprite ends the whole test here, with
            // its number in the message.
            ASSERT_NE(sprite, nullptr) << subtype;
            sprite->name = "fx" + std::to_string(subtype);
            sprite->PlaceInTree(nullptr, &list);
            // The negative height turns the rectangle over: from y = 2 it reaches up to -18, above
            // the image.
            sprite->x = 3, sprite->y = 2, sprite->width = 40, sprite->height = -20;
            sprite->SetImage(picture.get());
            UiTestAccess::SpriteOf(*sprite).color = Orvo::Color(255, 255, 255, 255);
            sprite->SetVisible(true);
            // Sprites fx2 to fx5 read this name before fx6 is in the list, fx6 names itself, and
            // later ones find it already there.
            sprite->properties.push_back({"_strOwnerName", "fx6"});
            for (const char* key : kEffectKeys)
                sprite->properties.push_back({key, value});
            // Both generators restart for each sprite before its keys are read, so its random
            // draws do not depend on how many the sprites before it took.
            gRandomState = kRandomSeed;
            SeedRand(1);
            sprite->ReadOwnProperties();
            list.push_back(std::move(made));
        }
        Orvo::Graphics g(&frame);
        for (int step = 0; step < 5; ++step) {
            UpdateObjectList(list, step);
            for (auto& object : list) {
                // The cast gives null for an object of another class, so these three functions
                // must accept null.
                ScareFishHorde(dynamic_cast<sSpriteHorde*>(object.get()), 10.0f, 5.0f);
                ScareFishArea(dynamic_cast<cFishArea*>(object.get()), 10.0f, 5.0f);
                PushSkew(dynamic_cast<sSpriteSkew*>(object.get()), 10.0f, 5.0f, 3.0f, 1.0f);
            }
            DrawObjectList(list, &g);
        }
        // The drawing state is left as it was found.
        EXPECT_EQ(g.GetDrawMode(), Orvo::DRAWMODE_NORMAL) << value;
        EXPECT_FALSE(g.GetTintImages()) << value;
        DestroyObjectList(list);
    }
}
