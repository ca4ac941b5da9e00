// The level's exit gate: a closed wall with a face whose pupils follow the
// hero. The hero's touch raises the flag of its folder and lights sparks
// over the crystal; a second later the wall crumbles away five cells a
// tick and shows the crystal and the gate behind it, which is then open
// (state 3) and blinks with a sheen now and then.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/rasterizer/textured_vertex.hpp"
#include "game/effects/particle_system.hpp"
#include "game/objects/entrance_flag.hpp"
#include "game/world/level_links.hpp"
#include "game/world/map_types.hpp"
#include "game/world/object_handle.hpp"

namespace Orvo {
class Image;
}

struct CrumbleGrid;

// One cell of the crumbling wall.
struct CrumblePiece {
    struct Corner {
        float x = 0, y = 0;  // relative to the piece's centre
        float u = 0, v = 0;  // in the wall image, 0 to 1
    };
    Corner corners[4];  // top-left, top-right, bottom-right, bottom-left
    CrumbleGrid* grid = nullptr;
    float centerX = 0, centerY = 0;  // relative to the grid's origin
    int32_t life = 250;              // 10 less each tick while fading
    uint8_t alive = 0;
    uint8_t fading = 0;
};

// The wall cut into 32 x 32 pieces along a jittered grid of points.
struct CrumbleGrid {
    static constexpr uint32_t kColumns = 32, kRows = 32, kPieces = kColumns * kRows;

    Orvo::Image* image = nullptr;  // the wall; the image cache's
    uint32_t columns = kColumns, rows = kRows, pieceCount = kPieces;
    std::unique_ptr<CrumblePiece[]> pieces;          // row by row
    std::unique_ptr<vec2[]> points;                  // (columns + 1) x (rows + 1), relative to the origin
    std::unique_ptr<Orvo::TexturedVertex[]> vertices;  // six per piece
    float originX = 0, originY = 0;
    uint32_t fadingCount = 0;  // pieces alive and fading at the last update
};

// Which cells of the wall image hold something: the average alpha of each
// of 32 x 32 cells (0 empty or crumbled) and how many are left per column.
struct CoverageGrid {
    int32_t columns = 32, rows = 32;
    std::unique_ptr<uint8_t[]> cells;       // row by row
    std::unique_ptr<uint16_t[]> cellsLeft;  // per column
    uint16_t columnsLeft = 0;
};

// The gate's states.
enum eEntranceState : int32_t {
    ENTRANCE_WAITING = 0,
    ENTRANCE_FLAG_RAISED = 1,
    ENTRANCE_CRUMBLING = 2,
    ENTRANCE_OPEN = 3,
};

class cEntrance : public cGatePart, public cExitGate {
public:
    cEntrance();
    // The factory's maker: a new object, not yet set up.
    static std::unique_ptr<cInstance> Create();

    // Reads the face, crystal and gate from the entrance INI file and cuts
    // the wall into its grids.
    void Init() override;
    // The pupils follow the hero while waiting; then the state steps.
    void Update() override;
    // The hero's first touch: the flag goes up (or the wall crumbles at
    // once when the folder has none).
    void OnContact(cInstance* other) override;
    // The wall and the face, the crumbling wall over the crystal and the
    // gate, or the open gate.
    void Draw() override;

    int32_t GetGateState() override { return state; }

    // Starts the next piece: a random column with cells left, its top-most
    // cell, with rocks, dust and a spark flying off it.
    void CrumbleNextPiece();

private:
    // Tests read the face, the grids and the blink, and set the clocks the
    // drawing reads.
    friend struct EntranceTestAccess;

    Orvo::Image* eyePlateImage = nullptr;
    Orvo::Image* pupilImage = nullptr;
    float eyeRadius = 0;
    Orvo::Image* crystalImage = nullptr;
    Orvo::Image* gateImage = nullptr;
    Orvo::Image* blinkImage = nullptr;
    cObjectHandle raisedFlag;  // the flag found at the touch
    CrumbleGrid crumble;
    CoverageGrid coverage;
    cParticleSystem sparks;  // 20 emitters, 500 particles: the sparks over the crystal
    int32_t state = ENTRANCE_WAITING;
    float blinkTime = 0;
    uint32_t openTime = 0;  // ms since the gate opened
    bool blinking = false;
    int32_t blinkPause = 0;  // ticks

    void ReadSettings();
    void AimPupils(const vec2& target);
    void StartCrumbling();
    void BlinkStep();
    void DrawCrystal(bool pulsing);
    void DrawGate(bool sheen);
    void DrawSparks();
    float Left() const { return x + offsetX; }
    float Top() const { return y + offsetY; }

    int32_t eyePlateX = 0, eyePlateY = 0;
    vec2 pupilRest[2];
    vec2 pupilCurrent[2];
    int32_t crystalX = 0, crystalY = 0;
    int32_t gateX = 0, gateY = 0;
};

// The pupil position: the rest position moved towards the target by the
// target's offset from the eyes' midpoint, at most by the radius.
void AimPupil(const vec2& target, const vec2& eyesMidpoint, float radius, const vec2& rest, vec2& current);
// The average alpha of the image's pixels in the rectangle (integer
// division); 0 for a rectangle without pixels.
uint8_t CellAverageAlpha(const uint32_t* pixels, int32_t stride, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The coverage of a w x h ARGB image (null or empty: nothing covered).
void BuildCoverageGrid(CoverageGrid& grid, const uint32_t* pixels, int32_t w, int32_t h);
// The jittered points and the pieces of a wall of size (w, h) at the origin.
void BuildCrumbleGrid(CrumbleGrid& grid, Orvo::Image* image, float w, float h, float originX, float originY);
// Corners from four grid points, their texture coordinates, the centre;
// alive and opaque.
void InitCrumblePiece(CrumblePiece& piece, CrumbleGrid& grid, const vec2 points[4], float w, float h);
// Ages the fading pieces and counts those that were still fading.
void UpdateCrumbleGrid(CrumbleGrid& grid);
// The six vertices of a live piece on the screen.
void DrawCrumblePiece(const CrumblePiece& piece, Orvo::TexturedVertex out[6]);
// Every live piece in one textured-triangle draw of the wall image.
void DrawCrumbleGrid(CrumbleGrid& grid);
