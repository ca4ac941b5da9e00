// cEntrance: reading the gate, the face, the crumbling wall and its drawing.
#include "game/objects/entrance.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "game/effects/builtin_presets.hpp"
#include "game/world/context.hpp"
#include "game/world/folder.hpp"
#include "game/world/image_cache.hpp"
#include "game/world/ini_reader.hpp"
#include "game/world/sound_table.hpp"
#include "game/world/sprite_quad.hpp"
#include "game/world/world.hpp"

namespace {

constexpr float kPi = 3.14159265358979f;
// The gate's own particle system.
constexpr int kSparkEmitters = 20, kSparkParticles = 500;
// Compared with the flag's own raised time; the wall stands until then.
constexpr int32_t kFlagRaiseMs = 1000;
// Each update takes 10 off, so a piece fades for 25 updates. The drawing divides by the same
// number to get the alpha.
constexpr int32_t kPieceLife = 250;
// Both the end of a blink and the position of its sheen are measured against this length.
constexpr float kBlinkMs = 2000.0f;

// Built-in particle presets the gate uses.
enum : int {
    // CrumbleNextPiece counts five up from here, so the rock presets have to stay next to each
    // other in the table.
    PRESET_ROCKS_FIRST = 4,  // to 8
    PRESET_DARK_SPARK = 9,
    PRESET_BOMB_DUST = 10,
    PRESET_RAY = 11,
    PRESET_FIREWORK_SPARK = 12,
    PRESET_ROCKET_SPARK = 13,
};

// No range check: the index has to lie inside the table. An entry may be null, and the users test
// for that before they emit.
const cParticlePreset* Preset(int index) { return gBuiltinParticlePresets[index]; }

int32_t IniInt(const char* section, const char* key)
{
    // The reader leaves the number in the global gIniInt, so it is taken at once, before another
    // read replaces it. A missing key gives 0.
    return IniGetInt(kEntranceIniPath, section, key) ? gIniInt : 0;
}

Orvo::Image* IniImage(const char* section, const char* key, bool second)
{
    // One byte longer than the limit passed to the reader, so a terminator fits after 512
    // characters.
    char name[513];
    // Null stands for a missing key, an empty name or no cache. The drawing code skips a part
    // whose image is null.
    if (!IniGetString(kEntranceIniPath, section, key, name, 512) || name[0] == '\0' || gImageCache == nullptr)
        return nullptr;
    // The second loader serves the blink texture, which is laid over the gate as a second image.
    return second ? FindOrLoadImage2(name, gImageCache)->image : FindOrLoadImage(gImageCache, name, 0)->image;
}

cParticleSystem* WorldParticles(cWorld* world)
{
    // Null without a world or when its particles are of another class; the gate then crumbles
    // without the effects that go there.
    return world != nullptr ? dynamic_cast<cParticleSystem*>(world->GetParticles()) : nullptr;
}

cEmitterArea PointArea(float px, float py) { return cEmitterArea().SetPoint(px, py); }

// A random direction scaled by a length from 0 to `radius`, about a point.
cEmitterArea SpreadArea(float px, float py, float radius)
{
    return cEmitterArea().SetRing(px, py, 0.0f, radius, 1.0f, 1.0f);
}

// A burst of one particle, bound to a system and emitted at once.
void EmitOnce(cParticleSystem* system, const cEmitterArea& position, const cEmitterArea& velocity,
              const cParticlePreset* preset, int32_t lifetime, int32_t lifetimeRange)
{
    if (system == nullptr || preset == nullptr)
        return;
    // The emitter lives only for this call. It must be tied to the system before the single Update
    // that emits its particle.
    cParticleEmitter burst;
    burst.Start(0, position, velocity, 1.0f, preset, lifetime, lifetimeRange, 0);
    burst.SetSystem(system);
    burst.Update();
}

uint8_t DustPresetForStage(uint8_t stage)
{
    // Indices into the table that Preset reads. Stage 0, which the caller passes without a
    // context, takes the default.
    switch (stage) {
    case 1:
    case 2: return 44;
    case 3: return 47;
    default: return 41;
    }
}

}  // namespace

// ---- the grids

void AimPupil(const vec2& target, const vec2& eyesMidpoint, float radius, const vec2& rest, vec2& current)
{
    // The vector from between the eyes to the target serves as the pupil's shift, cut to the
    // radius: radius 4 and (6, 8), of length 10, give (2.4, 3.2). A shorter vector is used whole,
    // so a close target moves the pupil less. With a radius of 0 or more the division never meets
    // a zero length.
    vec2 d{target.x - eyesMidpoint.x, target.y - eyesMidpoint.y};
    const float length = Vec2Length(d);
    if (radius < length) {
        d.x = d.x * radius / length;
        d.y = d.y * radius / length;
    }
    current = vec2{rest.x + d.x, rest.y + d.y};
}

uint8_t CellAverageAlpha(const uint32_t* pixels, int32_t stride, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // The upper bounds are exclusive. Reversed bounds count as 0 pixels, and the product is formed
    // in 64 bits so that a large image cannot overflow it.
    const int64_t count = int64_t(std::max(0, x1 - x0)) * std::max(0, y1 - y0);
    // A cell that covers no pixel (an image under 32 pixels) is empty.
    if (count == 0)
        return 0;
    uint64_t sum = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            sum += pixels[size_t(y) * size_t(stride) + size_t(x)] >> 24;
    // The fraction is dropped: one pixel of alpha 60 in an otherwise clear cell of 64 averages 0,
    // and the cell counts as empty.
    return uint8_t(sum / uint64_t(count));
}

void BuildCoverageGrid(CoverageGrid& grid, const uint32_t* pixels, int32_t w, int32_t h)
{
    const int32_t columns = grid.columns, rows = grid.rows;
    grid.cells = std::make_unique<uint8_t[]>(size_t(columns * rows));
    // make_unique sets the array to zero, which the counting below relies on.
    grid.cellsLeft = std::make_unique<uint16_t[]>(size_t(columns));
    grid.columnsLeft = 0;
    const bool empty = pixels == nullptr || w <= 0 || h <= 0;
    for (int32_t j = 0; j < columns; ++j) {
        for (int32_t i = 0; i < rows; ++i) {
            // Each cell ends where the next begins, so no pixel is missed or counted twice. With
            // 100 pixels and 32 columns the cells start at 0, 3, 6 and the last covers 96 to 99.
            // The stride is w: the rows lie without padding.
            const uint8_t value = empty ? 0
                                        : CellAverageAlpha(pixels, w, j * w / columns, i * h / rows,
                                                           (j + 1) * w / columns, (i + 1) * h / rows);
            grid.cells[size_t(i * columns + j)] = value;
            if (value != 0)
                grid.cellsLeft[size_t(j)] += 1;
        }
        // From here on columnsLeft is the number of columns whose cellsLeft is not 0, and
        // cellsLeft the number of nonzero cells in the column. CrumbleNextPiece draws by these
        // counts and has to keep them in step.
        if (grid.cellsLeft[size_t(j)] != 0)
            grid.columnsLeft += 1;
    }
}

void InitCrumblePiece(CrumblePiece& piece, CrumbleGrid& grid, const vec2 points[4], float w, float h)
{
    // The piece keeps the grid's address, so the grid must stay where it is for as long as its
    // pieces are drawn.
    piece.grid = &grid;
    float cx = 0, cy = 0;
    for (int c = 0; c < 4; ++c) {
        piece.corners[c].x = points[c].x;
        piece.corners[c].y = points[c].y;
        // Texture coordinates come from the position in the whole wall, before the corners are
        // moved about the centre: x 50 of 200 gives 0.25. A size of 0 gives 0 and avoids the
        // division.
        piece.corners[c].u = w > 0.0f ? points[c].x / w : 0.0f;
        piece.corners[c].v = h > 0.0f ? points[c].y / h : 0.0f;
        cx += points[c].x;
        cy += points[c].y;
    }
    piece.centerX = cx / 4.0f;
    piece.centerY = cy / 4.0f;
    // The corners become offsets from the centre, and drawing adds the centre back.
    for (CrumblePiece::Corner& corner : piece.corners) {
        corner.x -= piece.centerX;
        corner.y -= piece.centerY;
    }
    piece.life = kPieceLife;
    piece.alive = 1;
    // The piece stands still at full life until CrumbleNextPiece sets this flag.
    piece.fading = 0;
}

void BuildCrumbleGrid(CrumbleGrid& grid, Orvo::Image* image, float w, float h, float originX, float originY)
{
    grid.image = image;
    const uint32_t columns = grid.columns, rows = grid.rows;
    grid.pieces = std::make_unique<CrumblePiece[]>(grid.pieceCount);
    // One more point than cells in each direction. Neighbouring pieces read the same points, so
    // the uneven wall has no gaps or overlaps.
    grid.points = std::make_unique<vec2[]>(size_t((columns + 1) * (rows + 1)));
    // Six vertices for each piece, as two triangles, enough for the case that every piece is
    // alive.
    grid.vertices = std::make_unique<Orvo::TexturedVertex[]>(size_t(grid.pieceCount) * 6);
    const float cw = w / float(columns), ch = h / float(rows);
    // The signed upper half of the next state, -32768..32767.
    const auto jitter = [] {
        // Multiplied as unsigned because the product overflows, which is undefined for signed
        // numbers. The shared state advances twice for every point.
        gRandomState = int32_t(uint32_t(gRandomState) * 214013u + 2531011u);
        return float(gRandomState >> 16);
    };
    for (uint32_t i = 0; i <= rows; ++i) {
        for (uint32_t j = 0; j <= columns; ++j) {
            // A point moves by at most 0.3 of a cell: with cells 8 wide that is 2.4, so two
            // neighbours stay at least 3.2 apart along the axis and pieces cannot turn inside out.
            float px = float(j) * cw + 0.3f * cw * jitter() / 32768.0f;
            float py = float(i) * ch + 0.3f * ch * jitter() / 32768.0f;
            // Border points pushed outward return to the edge, which keeps the pieces inside the
            // wall and u and v within 0 to 1. A negative size is treated as 0, since clamp needs
            // ordered limits.
            px = std::clamp(px, 0.0f, std::max(w, 0.0f));
            py = std::clamp(py, 0.0f, std::max(h, 0.0f));
            grid.points[i * (columns + 1) + j] = vec2{px, py};
        }
    }
    for (uint32_t i = 0; i < rows; ++i) {
        for (uint32_t j = 0; j < columns; ++j) {
            const auto point = [&](uint32_t pj, uint32_t pi) { return grid.points[pi * (columns + 1) + pj]; };
            // Clockwise from the top left. DrawCrumblePiece picks corners by the CORNER_
            // constants, so this order has to agree with them.
            const vec2 corners[4] = {point(j, i), point(j + 1, i), point(j + 1, i + 1), point(j, i + 1)};
            InitCrumblePiece(grid.pieces[i * columns + j], grid, corners, w, h);
        }
    }
    // Taken once: the pieces stay where the wall stood at Init, even if the gate moves later.
    grid.originX = originX;
    grid.originY = originY;
    grid.fadingCount = 0;
}

void UpdateCrumbleGrid(CrumbleGrid& grid)
{
    // Counted afresh on each call.
    grid.fadingCount = 0;
    for (uint32_t p = 0; p < grid.pieceCount; ++p) {
        CrumblePiece& piece = grid.pieces[p];
        if (piece.alive == 0 || piece.fading == 0)
            continue;
        // Counted before its life is reduced, so a piece still counts in the update in which it
        // dies. The count falls to 0 one update later.
        grid.fadingCount += 1;
        piece.life -= 10;
        if (piece.life <= 0)
            piece.alive = 0;
    }
}

void DrawCrumblePiece(const CrumblePiece& piece, Orvo::TexturedVertex out[6])
{
    const CrumbleGrid& grid = *piece.grid;
    // The layer's parallax is not applied to the pieces.
    const float sx = grid.originX + piece.centerX - gViewCenterX + gViewHalfWidth + gViewOriginX;
    const float sy = grid.originY + piece.centerY - gViewCenterY + gViewHalfHeight + gViewOriginY;
    // Life 250 gives alpha 255, life 125 gives 127. White in the lower bytes leaves the texture's
    // own colours.
    const uint32_t color = uint32_t(std::max(piece.life, 0) * 255 / kPieceLife) << 24 | 0x00FFFFFFu;
    // Two triangles that share the diagonal from the top left to the bottom right.
    const int order[6] = {CORNER_TL, CORNER_TR, CORNER_BR, CORNER_BR, CORNER_BL, CORNER_TL};
    for (int k = 0; k < 6; ++k) {
        const CrumblePiece::Corner& c = piece.corners[order[k]];
        out[k] = Orvo::TexturedVertex{sx + c.x, sy + c.y, c.u, c.v, color};
    }
}

void DrawCrumbleGrid(CrumbleGrid& grid)
{
    if (grid.pieces == nullptr || Orvo::gCurrentGraphics == nullptr)
        return;
    // Live pieces are packed at the front of the vertex array, so one call draws them whatever
    // gaps the dead ones leave.
    int live = 0;
    for (uint32_t p = 0; p < grid.pieceCount; ++p)
        if (grid.pieces[p].alive != 0)
            DrawCrumblePiece(grid.pieces[p], &grid.vertices[size_t(live++) * 6]);
    if (live == 0)
        return;
    // The flat array is read as triples; each live piece gives two triangles.
    const auto* triangles = reinterpret_cast<const Orvo::TexturedVertex(*)[3]>(grid.vertices.get());
    Orvo::gCurrentGraphics->DrawTrianglesTex(grid.image, triangles, live * 2);
}

// ---- the gate

cEntrance::cEntrance()
{
    collisionCategory = 8;
}

std::unique_ptr<cInstance> cEntrance::Create() { return std::make_unique<cEntrance>(); }

// Places are relative to the wall's top left corner, which is added when drawing. Missing numbers
// read as 0, so a part without a place sits in that corner.
void cEntrance::ReadSettings()
{
    eyePlateX = IniInt("eye_plate", "x");
    eyePlateY = IniInt("eye_plate", "y");
    eyePlateImage = IniImage("eye_plate", "image", false);
    eyeRadius = float(IniInt("eye", "radius"));
    pupilRest[0] = vec2{float(IniInt("eye", "x0")), float(IniInt("eye", "y0"))};
    pupilRest[1] = vec2{float(IniInt("eye", "x1")), float(IniInt("eye", "y1"))};
    pupilImage = IniImage("eye", "image", false);
    crystalX = IniInt("crystal", "x");
    crystalY = IniInt("crystal", "y");
    crystalImage = IniImage("crystal", "image", false);
    gateX = IniInt("gate", "x");
    gateY = IniInt("gate", "y");
    gateImage = IniImage("gate", "image", false);
    blinkImage = IniImage("gate", "blink", true);
}

void cEntrance::Init()
{
    InitAtPosition();
    ReadSettings();
    // Gives the pupils a valid place for a draw before the first Update, and for a level without a
    // hero.
    pupilCurrent[0] = pupilRest[0];
    pupilCurrent[1] = pupilRest[1];
    state = ENTRANCE_WAITING;
    Orvo::Image* wall = proto != nullptr ? proto->image : nullptr;
    // A missing wall image covers nothing: the gate opens as soon as it
    // starts crumbling.
    auto* wallPixels = dynamic_cast<Orvo::MemoryImage*>(wall);
    const uint32_t* pixels = nullptr;
    if (wallPixels != nullptr) {
        wallPixels->CommitBits();
        pixels = wallPixels->GetBits();
    }
    // Coverage is measured on the image's own pixels, the pieces on the instance's size. A cell's
    // row and column mean the same share of the wall in both.
    BuildCoverageGrid(coverage, pixels, pixels != nullptr ? wall->GetWidth() : 0,
                      pixels != nullptr ? wall->GetHeight() : 0);
    BuildCrumbleGrid(crumble, wall, width, height, Left(), Top());
    sparks.Init(kSparkEmitters, kSparkParticles);
    sparks.Reset();
    blinkTime = 0.0f;
    openTime = 0;
    blinking = false;
    // With no pause left, the first BlinkStep after the gate opens starts a blink at once.
    blinkPause = 0;
}

void cEntrance::AimPupils(const vec2& target)
{
    // One midpoint serves both eyes, so the pupils shift by the same vector and look in parallel.
    const vec2 midpoint{Left() + (pupilRest[0].x + pupilRest[1].x) / 2.0f,
                        Top() + (pupilRest[0].y + pupilRest[1].y) / 2.0f};
    for (int i = 0; i < 2; ++i)
        AimPupil(target, midpoint, eyeRadius, pupilRest[i], pupilCurrent[i]);
}

void cEntrance::OnContact(cInstance* other)
{
    // Only the first touch counts; once the state has left WAITING, further contacts end here.
    if (state != ENTRANCE_WAITING || other == nullptr || other->GetProto() == nullptr || other->GetProto()->type != kTypeHero)
        return;
    // Set before the search as the outcome without a flag: the gate crumbles from the next Update,
    // without StartCrumbling's dust and shake or the starting sound.
    state = ENTRANCE_CRUMBLING;
    cEntranceFlag* flag = nullptr;
    if (parent != nullptr)
        for (uint32_t i = 0; i < parent->GetChildren().count && flag == nullptr; ++i) {
            cInstance* child = parent->GetChildren().At<cInstance>(i);
            if (child != nullptr && child->GetProto() != nullptr && child->GetProto()->type == kTypeEntranceFlag)
                flag = dynamic_cast<cEntranceFlag*>(child);
        }
    if (flag == nullptr)
        return;
    // Held by a handle rather than a plain pointer, because the flag may vanish before Update asks
    // for its raised time.
    raisedFlag.Set(flag);
    flag->Raise();
    state = ENTRANCE_FLAG_RAISED;
    // Sparks over the crystal; without a crystal there is nothing to light.
    if (crystalImage != nullptr) {
        cEmitterArea area;
        area.SetRect(Left() + float(crystalX), Top() + float(crystalY),
                     Left() + float(crystalX + crystalImage->GetWidth()),
                     Top() + float(crystalY + crystalImage->GetHeight()));
        for (int preset : {PRESET_FIREWORK_SPARK, PRESET_ROCKET_SPARK}) {
            if (Preset(preset) == nullptr)
                continue;
            // The system has 20 emitters; when none is free, this kind of spark is left out.
            if (cParticleEmitter* emitter = sparks.FindFreeEmitter())
                emitter->Start(-1, area, PointArea(0, 0), 50.0f, Preset(preset), 500, 250, 0);
        }
    }
    PlayObjectSound(this, "WIN_FLAG", 1.0f);
}

void cEntrance::StartCrumbling()
{
    // Needs a world; a missing owner is allowed for and takes the default dust.
    cContext* context = world->GetOwner();
    const cParticlePreset* dust = Preset(DustPresetForStage(context != nullptr ? context->GetStage() : 0));
    cParticleSystem* system = WorldParticles(world);
    if (system != nullptr && dust != nullptr) {
        const float X = Left(), Y = Top(), W = width, H = height;
        // Two stretches of the bottom edge with dust blown outward from the middle: on a wall 200
        // wide, 50 to 100 goes left at up to 2 and 100 to 150 goes right.
        const struct {
            float from, vxMin, vxMax;
        } sides[2] = {{0.25f, -2.0f, 0.0f}, {0.5f, 0.0f, 2.0f}};
        for (const auto& side : sides) {
            cEmitterArea segment;
            segment.SetSegment(X + side.from * W, Y + H, 0.25f * W, 0.0f);
            cEmitterArea velocity;
            velocity.SetRect(side.vxMin, -1.0f, side.vxMax, 0.0f);
            if (cParticleEmitter* emitter = system->FindFreeEmitter())
                emitter->Start(2000, segment, velocity, 100.0f, dust, 1000, 500, 500);
        }
    }
    if (context != nullptr)
        context->GetCamera().AddShake(200, vec2{2.0f, 2.0f});
}

// Takes one covered cell out of the coverage and starts its piece fading: a random column that
// still has cells, and in it the topmost cell, so columns are eaten from the top down. Rocks, dust
// and sparks fly from the same spot.
void cEntrance::CrumbleNextPiece()
{
    if (coverage.columnsLeft == 0)
        return;
    const int32_t r = NextRandom(gRandomState, 32768);
    // The product with a number below 32768, shifted by 15, lies between 0 and columnsLeft - 1.
    // With 10 columns left, 16384 gives 5.
    int32_t n = (int32_t(coverage.columnsLeft) * r) >> 15;
    int32_t column = 0;
    for (; column < coverage.columns; ++column)
        if (coverage.cellsLeft[size_t(column)] != 0 && n-- == 0)
            break;
    int32_t row = 0;
    while (row < coverage.rows && coverage.cells[size_t(row * coverage.columns + column)] == 0)
        ++row;
    // Ends the call if the counts and the cells should disagree, before an index runs past the
    // arrays.
    if (column >= coverage.columns || row >= coverage.rows)
        return;
    coverage.cells[size_t(row * coverage.columns + column)] = 0;
    // The coverage's row and column also pick the piece, so the crumble grid needs at least as
    // many of each.
    crumble.pieces[size_t(row) * crumble.columns + size_t(column)].fading = 1;
    // The cell, its column's count and the number of columns change together; a column that is
    // used up drops out of the next draw.
    if (--coverage.cellsLeft[size_t(column)] == 0)
        coverage.columnsLeft -= 1;

    // Debris flies outward: with 32 columns, 0 to 15 go left and 16 to 31 go right.
    const float side = column < coverage.columns / 2 ? -2.0f : 2.0f;
    const float px = Left() + float(column) * width / float(coverage.columns);
    const float py = Top() + float(row) * height / float(coverage.rows);
    cParticleSystem* system = WorldParticles(world);
    if (system != nullptr) {
        // Rocks: one of the five rock presets each.
        const cParticlePreset* firstRock = nullptr;
        cParticleEmitter rocks;
        for (int p = PRESET_ROCKS_FIRST; p < PRESET_ROCKS_FIRST + 5; ++p) {
            if (Preset(p) == nullptr)
                continue;
            if (firstRock == nullptr) {
                firstRock = Preset(p);
                // The first preset found starts the emitter and the others join it. The velocity
                // centres on 7 upward, so the rocks jump before they fall behind the others.
                rocks.Start(0, PointArea(px, py), SpreadArea(side, -7.0f, 0.5f), 1.0f, firstRock, 700, 500, 0);
            } else {
                rocks.AddPreset(Preset(p));
            }
        }
        // Without a rock preset the emitter was never started and must not be updated.
        if (firstRock != nullptr) {
            rocks.SetSystem(system);
            rocks.Update();
        }
        EmitOnce(system, SpreadArea(px, py, 16.0f), SpreadArea(side, 0.0f, 0.5f), Preset(PRESET_BOMB_DUST), 250,
                 500);
        EmitOnce(system, SpreadArea(px, py, 16.0f), SpreadArea(side, 0.0f, 0.5f), Preset(PRESET_DARK_SPARK), 250,
                 500);
    }
    // Goes to the gate's own system, so it shows even without world particles, and Draw places it
    // behind the remaining wall.
    EmitOnce(&sparks, SpreadArea(px, py, 16.0f), PointArea(0, 0), Preset(PRESET_RAY), 250, 250);
}

void cEntrance::BlinkStep()
{
    if (blinking) {
        blinkTime += 10.0f;
        // Exactly 2000 still belongs to the blink, which therefore ends on its 201st step.
        if (blinkTime > kBlinkMs) {
            blinking = false;
            // In ticks of 10 ms: a draw from 0 to 3999 gives 50 to 449 ticks, about half a second
            // to 4.5 seconds.
            blinkPause = (NextRandom(gRandomState, 4000) + 500) * 100 / 1000;
        }
        return;
    }
    if (blinkPause > 0)
        --blinkPause;
    // Tested after the countdown, so the step that uses up the pause also starts the blink.
    if (blinkPause == 0) {
        blinking = true;
        blinkTime = 0.0f;
    }
}

void cEntrance::Update()
{
    cContext* context = world != nullptr ? world->GetOwner() : nullptr;
    cInstance* hero = context != nullptr ? context->GetHero() : nullptr;
    if (hero != nullptr && state == ENTRANCE_WAITING) {
        vec2 boxOrigin, boxSize;
        hero->GetLocalBox(boxOrigin, boxSize);
        // The eyes follow the middle of the top edge of the hero's box. Nothing else moves while
        // the gate waits, hence the return.
        AimPupils(vec2{hero->GetX() + boxOrigin.x + boxSize.x / 2.0f, hero->GetY() + boxOrigin.y});
        return;
    }
    // Sparks are emitted at world positions; the offset moves them to the screen and is renewed
    // each tick because the view scrolls.
    sparks.SetDrawOffset(-world->GetViewLeft(), -world->GetViewTop());
    sparks.Update();
    switch (state) {
    case ENTRANCE_FLAG_RAISED: {
        // OnContact puts nothing but a cEntranceFlag into the handle, so the static cast is
        // enough.
        auto* flag = static_cast<cEntranceFlag*>(raisedFlag.Get());
        // A flag that is gone can no longer hold the gate closed.
        if (flag == nullptr || flag->RaisedTime() >= uint32_t(kFlagRaiseMs)) {
            PlayObjectSound(this, "WIN_START_DESTRUCTION", 1.0f);
            state = ENTRANCE_CRUMBLING;
            StartCrumbling();
        }
        break;
    }
    case ENTRANCE_CRUMBLING:
        // Five cells a tick: a wall with 1000 covered cells is used up after 200 ticks.
        for (int i = 0; i < 5; ++i)
            CrumbleNextPiece();
        // Has to follow the picking. The new pieces are then counted in this tick; the other way
        // round the first tick would count 0 and open the gate at once.
        UpdateCrumbleGrid(crumble);
        // While covered cells remain, each tick adds pieces, so 0 means that the cells are used up
        // and the last piece has faded.
        if (crumble.fadingCount == 0) {
            state = ENTRANCE_OPEN;
            PlayObjectSound(this, "WIN_FINISH_DESTRUCTION", 1.0f);
        }
        break;
    case ENTRANCE_OPEN:
        openTime += 10;
        BlinkStep();
        break;
    default: break;
    }
}

// ---- drawing

void cEntrance::DrawCrystal(bool pulsing)
{
    if (crystalImage == nullptr)
        return;
    const float left = Left() + float(crystalX), top = Top() + float(crystalY);
    const float w = float(crystalImage->GetWidth()), h = float(crystalImage->GetHeight());
    if (!pulsing) {
        DrawPlacedImage(crystalImage, left, top, w, h, 0);
        return;
    }
    // Added light from 0 to 32 over two seconds, 16 when the gate opens.
    const float wave = 0.5f + 0.5f * SinF(float(openTime) * kPi / 1000.0f);
    const int32_t v = int32_t(std::lround(wave * 32.0f));
    PackedColor packed;
    PackColorClamped(packed, v, v, v, 0);
    // Packed without alpha; as the second colour of the four corners it brightens the crystal
    // evenly.
    const uint32_t added = uint32_t(packed.red) << 16 | uint32_t(packed.green) << 8 | packed.blue;
    const uint32_t seconds[4] = {added, added, added, added};
    DrawPlacedImage(crystalImage, left, top, w, h, 0, nullptr, seconds);
}

void cEntrance::DrawGate(bool sheen)
{
    if (gateImage == nullptr)
        return;
    const float left = Left() + float(gateX), top = Top() + float(gateY);
    const float w = float(gateImage->GetWidth()), h = float(gateImage->GetHeight());
    if (!sheen || blinkTime == 0.0f || blinkImage == nullptr) {
        DrawPlacedImage(gateImage, left, top, w, h, 0);
        return;
    }
    // The sheen's window slides from (1, 1) of the blink texture to (0, 0)
    // as the blink runs; the gate is one untiled quad.
    const float s = 1.0f - blinkTime / kBlinkMs;
    vec2 quad[4];
    PlacedQuad(left, top, w, h, quad);
    const uint16_t protoFlags = proto != nullptr ? proto->flags : 0;
    DrawSpriteQuadDual(quad, cornerColor, secondColor, gateImage, protoFlags & PROTO_FLIP_X,
                       protoFlags & PROTO_FLIP_Y, protoFlags & PROTO_ADDITIVE, blinkImage, s, s, s + 0.5f, s + 0.5f,
                       1);
}

void cEntrance::DrawSparks()
{
    if (Orvo::gCurrentGraphics != nullptr)
        sparks.Draw(*Orvo::gCurrentGraphics);
}

void cEntrance::Draw()
{
    switch (state) {
    case ENTRANCE_WAITING:
    case ENTRANCE_FLAG_RAISED: {
        // Wall, pupils, then the plate, so the plate covers the edges of the pupils. While the
        // flag rises the pupils keep their last aim, because Update no longer moves them.
        DrawPlacedImage(proto != nullptr ? proto->image : nullptr, Left(), Top(), width, height, 0);
        if (pupilImage != nullptr) {
            const float w = float(pupilImage->GetWidth()), h = float(pupilImage->GetHeight());
            // The stored place is the pupil's centre, so half the image is taken off.
            for (const vec2& pupil : pupilCurrent)
                DrawPlacedImage(pupilImage, Left() + pupil.x - float(pupilImage->GetWidth() / 2),
                                Top() + pupil.y - float(pupilImage->GetHeight() / 2), w, h, 0);
        }
        if (eyePlateImage != nullptr)
            DrawPlacedImage(eyePlateImage, Left() + float(eyePlateX), Top() + float(eyePlateY),
                            float(eyePlateImage->GetWidth()), float(eyePlateImage->GetHeight()), 0);
        break;
    }
    case ENTRANCE_CRUMBLING:
        // From back to front. The whole wall image is no longer drawn: the pieces that have not
        // faded make up the wall, and the crystal and gate show through the holes.
        DrawCrystal(false);
        DrawGate(false);
        DrawSparks();
        DrawCrumbleGrid(crumble);
        break;
    default:
        DrawCrystal(true);
        DrawGate(true);
        DrawSparks();
        break;
    }
}
