// cMapPoint: the looks of a level point, its flag and its star row.
#include "game/objects/map_point.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "framework/graphics/font.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"
#include "game/world/res_ids.hpp"
#include "game/world/sprite_quad.hpp"
#include "game/world/world.hpp"

namespace {

// The star row's middle line lies this far below the point's position.
constexpr float kStarRowDrop = 40.0f;
constexpr int kStarSlots = 3;

// Load reads section i into looks[i], so this order must match the MAP_LOOK_ constants.
const char* const kLookSections[MAP_LOOK_COUNT] = {"enable",     "star_enable", "disable",    "star_disable",
                                                   "empty_star", "full_star",   "flag_stock", "flag"};

}  // namespace

void cMapPointPreset::Load(const std::string& presetName, const std::string& iniPath)
{
    cPreset::Load(presetName, iniPath);
    for (int i = 0; i < MAP_LOOK_COUNT; ++i)
        ReadAnimDesc(iniPath, kLookSections[i], looks[i]);
}

// Points share one preset per list, found by its key. The cast gives null both for a missing
// preset and for one of another type; either way a new one is loaded.
cMapPointPreset* GetMapPointPreset(cPresetList& presets)
{
    if (auto* found = dynamic_cast<cMapPointPreset*>(FindPreset(presets, kMapPointPresetKey)))
        return found;
    auto preset = std::make_unique<cMapPointPreset>();
    preset->Load(kMapPointPresetKey, kMapPointIniPath);
    presets.push_back(std::move(preset));
    // The list owns the preset. The pointer stays good when the list grows, because only the
    // owning pointers move.
    return static_cast<cMapPointPreset*>(presets.back().get());
}

std::unique_ptr<cInstance> cMapPoint::Create() { return std::make_unique<cMapPoint>(); }

bool cMapPoint::Transfer(uint16_t id, bool read, bool text, cTransferBuffer* buffer, uint8_t typeCode)
{
    switch (id) {
    case PROP_MAP_POINT_STAGE: TransferByte(read, text, buffer, stage); return true;
    case PROP_MAP_POINT_LEVEL: TransferByte(read, text, buffer, level); return true;
    case PROP_MAP_POINT_STAR_COST: TransferByte(read, text, buffer, starCost); return true;
    case PROP_MAP_POINT_BONUS: TransferByte(read, text, buffer, bonus); return true;
    case PROP_MAP_POINT_TIP_NAME:
        TransferString(read, buffer, tipName);
        // A string that fills the whole buffer loses its last character to the terminator.
        tipName[sizeof tipName - 1] = '\0';
        return true;
    default: return cInstance::Transfer(id, read, text, buffer, typeCode);
    }
}

std::string cMapPoint::TipName() const { return std::string(tipName, strnlen(tipName, sizeof tipName)); }

// Stage 3, level 7 gives 307. Points sort by stage and then level as long as levels stay below
// 100.
uint32_t cMapPoint::GetSortKey() { return uint32_t(stage) * 100u + uint32_t(level); }

// Takes the size and offset from the look's frame, so Draw and its scaling follow the current
// look. Before Init has found a preset it does nothing.
void cMapPoint::ShowLook(int look)
{
    if (preset == nullptr)
        return;
    SetAnimationDesc(body, &preset->looks[look], false);
    vec2 size, offset, boxPosition, boxSize;
    GetFrameGeometry(body, size, offset, boxPosition, boxSize, false);
    offsetX = offset.x;
    offsetY = offset.y;
    width = size.x;
    height = size.y;
    StartAnimation(body, 0, true, false);
}

void cMapPoint::Init()
{
    UpdateBounds();
    // Without a world and its owner the preset stays null, and the looks, flag and star row are
    // all skipped.
    if (world == nullptr || world->GetOwner() == nullptr)
        return;
    preset = GetMapPointPreset(world->GetOwner()->GetPresets());
    // Only the star cost decides the first look; the map screen's first
    // refresh applies the lock and the purchase.
    ShowLook(starCost > 0 ? MAP_LOOK_STAR_ENABLE : MAP_LOOK_ENABLE);
    flag.SetSpeed(1.0f);
    SetAnimationDesc(flag, &preset->looks[MAP_LOOK_FLAG], false);
    vec2 boxPosition, boxSize;
    // The flag's size and offset are kept apart from the body's, which ShowLook overwrites.
    GetFrameGeometry(flag, flagSize, flagOffset, boxPosition, boxSize, false);
    StartAnimation(flag, 0, true, false);
}

void cMapPoint::Update()
{
    StepAnimation(body);
    // The flag's animation stands still while the point is not selected and goes on from there
    // when it is selected again.
    if (selected)
        StepAnimation(flag);
}

int cMapPoint::BodyLook(bool isLocked) const
{
    // A bonus point with cost 20 that is not bought gets a star look; with cost 0, or once bought,
    // the plain one.
    const bool priced = bonus != 0 && bought == 0 && starCost > 0;
    if (isLocked)
        return priced ? MAP_LOOK_STAR_DISABLE : MAP_LOOK_DISABLE;
    return priced ? MAP_LOOK_STAR_ENABLE : MAP_LOOK_ENABLE;
}

// The look is worked out anew from bonus, bought and starCost, so a call after a purchase also
// updates the body, even with the same lock.
void cMapPoint::SetLocked(bool isLocked)
{
    locked = isLocked ? 1 : 0;
    ShowLook(BodyLook(isLocked));
}

void cMapPoint::DrawFrame(const cAnimPlayer& player, const vec2& offset, const vec2& size)
{
    if (player.GetDesc() == nullptr || player.GetDesc()->image == nullptr || proto == nullptr)
        return;
    const float x0 = x + offset.x, y0 = y + offset.y;
    const float x1 = x0 + size.x, y1 = y0 + size.y;
    if (proto->flags & PROTO_TILED) {
        // DrawTiled gets world coordinates; the quad below is converted to screen coordinates
        // first.
        const vec2 worldQuad[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        DrawTiled(player.GetDesc()->image, worldQuad);
        return;
    }
    const vec2 quad[4] = {ToScreen(x0, y0), ToScreen(x1, y0), ToScreen(x1, y1), ToScreen(x0, y1)};
    DrawSpriteQuad(quad, cornerColor, secondColor, player.GetDesc()->image, proto->flags & PROTO_FLIP_X,
                   proto->flags & PROTO_FLIP_Y, proto->flags & PROTO_ADDITIVE, player.GetPosition() >> 10);
}

void cMapPoint::Draw()
{
    // Pressed wins over hovered. Offset and size scale together about the position: a body 100
    // wide at offset -50 becomes 120 wide at -60 when hovered. The flag and the star row keep
    // their size.
    const float s = pressed ? 0.7f : (hovered ? 1.2f : 1.0f);
    // Stock, then flag, then body: the body is drawn last and covers them where they overlap.
    if (selected && preset != nullptr) {
        const cAnimDesc& stock = preset->looks[MAP_LOOK_FLAG_STOCK];
        if (stock.image != nullptr) {
            // A temporary player that is never stepped, so the stock is a still picture.
            cAnimPlayer still;
            SetAnimationDesc(still, const_cast<cAnimDesc*>(&stock), true);
            const vec2 size{float(stock.image->GetCelWidth()), float(stock.image->GetCelHeight())};
            DrawFrame(still, vec2{float(stock.sprx), float(stock.spry)}, size);
        }
        DrawFrame(flag, flagOffset, flagSize);
    }
    DrawFrame(body, vec2{offsetX * s, offsetY * s}, vec2{width * s, height * s});
    if (!locked)
        DrawStarRow();
}

// Gives each icon's look and left edge in the units of sx, before the image's own sprx shift. The
// list is empty for a locked point, a missing preset or an unbought bonus point with a price.
std::vector<cStarRowIcon> cMapPoint::StarRowLayout(float sx, int textWidth, float* textLeft) const
{
    std::vector<cStarRowIcon> icons;
    if (locked || preset == nullptr || (bonus != 0 && bought == 0 && starCost > 0))
        return icons;
    const cAnimDesc* looks = preset->looks;
    if (bonus != 0) {
        const int look = starsTaken > 0 ? MAP_LOOK_FULL_STAR : MAP_LOOK_EMPTY_STAR;
        // Star and text are centred as one block: sx 400, text 60 and star 40 wide put the star at
        // 350 and the text at 390.
        const float left = sx - float(textWidth + looks[look].bbxs) / 2.0f;
        icons.push_back({look, left});
        if (textLeft != nullptr)
            *textLeft = left + float(looks[look].bbxs);
        return icons;
    }
    // More stars than slots are all drawn full.
    const int n = int(starsTaken);
    // One star taken gives one full and two empty. With icons 30 wide and sx 400 they start at
    // 355, 385 and 415.
    const int emptyCount = n < kStarSlots ? kStarSlots - n : 0;
    float left = sx - float(n * looks[MAP_LOOK_FULL_STAR].bbxs + emptyCount * looks[MAP_LOOK_EMPTY_STAR].bbxs) / 2.0f;
    for (int i = 0; i < n + emptyCount; ++i) {
        const int look = i < n ? MAP_LOOK_FULL_STAR : MAP_LOOK_EMPTY_STAR;
        icons.push_back({look, left});
        left += float(looks[look].bbxs);
    }
    return icons;
}

void cMapPoint::DrawStarRow()
{
    Orvo::Graphics* g = Orvo::gCurrentGraphics;
    if (g == nullptr)
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d", int(starsTaken), kBonusLevelStars);
    Orvo::Font* font = FONT_TUTORIAL;
    float textLeft = 0.0f;
    const vec2 at = ToScreen(x, y);
    // The text is measured only for a bonus point with a font; otherwise its width is 0. textLeft
    // is written only for bonus points, the same case that reads it below.
    const std::vector<cStarRowIcon> icons =
        StarRowLayout(at.x, bonus != 0 && font != nullptr ? font->TextWidth(text) : 0, &textLeft);
    // Also covers a null preset, which the loop below reads without a test.
    if (icons.empty())
        return;
    g->SetColor(Orvo::Color(255, 255, 255, 255));
    g->SetDrawMode(0);
    // Added after the conversion to the screen, so the drop is in screen units.
    const float rowY = at.y + kStarRowDrop;
    for (const cStarRowIcon& icon : icons) {
        const cAnimDesc& look = preset->looks[icon.look];
        if (look.image != nullptr)
            g->DrawImageF(look.image, std::round(icon.left + float(look.sprx)),
                          std::round(rowY - float(look.bbys) / 2.0f + float(look.spry)));
    }
    // Without a font the bonus star is still drawn, just without its count.
    if (bonus != 0 && font != nullptr) {
        g->SetFont(font);
        g->WriteString(text, int(std::round(textLeft)), int(std::round(rowY)), 0, -1);
    }
}
