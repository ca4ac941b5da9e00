// Menu sprites that draw textured geometry: water whose texture scrolls
// inside the shape of a mask, caustic light of two rippling grids drawn
// additively, a bobbing wave band, and a quad whose one side sways with
// noise and springs back like a jelly when the pointer pushes it.
#pragma once

#include <memory>

#include "framework/graphics/image.hpp"
#include "framework/rasterizer/textured_vertex.hpp"
#include "game/effects/water_mesh.hpp"
#include "game/ui/sprite.hpp"

struct UiTestAccess;

// A new image of the image's size holding a copy of it; when the mask has
// exactly the same size, every pixel's alpha is the red channel of the
// mask's pixel at the same place. Made on the application's display when
// there is one, else beside the image. Null when the image has no readable
// pixels; a mask without them leaves the image's alpha.
std::unique_ptr<Orvo::Image> MakeMaskedImage(Orvo::Image* image, Orvo::Image* mask);

class sSpriteWater : public sSprite {
public:
    void ReadOwnProperties() override;
    void Update(int updateCount) override;
    void Draw(Orvo::Graphics* g) override;

    // The texture's scroll after the update count, in repeats: 0 with a
    // velocity of 0 (no scroll) or a direction component below 0.001.
    float ScrollU() const;
    float ScrollV() const;

private:
    friend struct UiTestAccess;

    Orvo::Image* mask = nullptr;     // owned by the UI database
    Orvo::Image* texture = nullptr;  // owned by the UI database
    std::unique_ptr<Orvo::Image> combined;
    float texScaleX = 0.0f;
    float texScaleY = 0.0f;
    int velocity = 0;  // updates per texture repeat
    int updateCount = 0;
    float angle = 0.0f;  // radians
    Orvo::Color waterColor{0, 0, 0, 255};
};

class sSpriteCaustic : public sSprite {
public:
    void ReadOwnProperties() override;
    void Update(int updateCount) override;
    void Draw(Orvo::Graphics* g) override;

private:
    friend struct UiTestAccess;

    float textureOffsetU = 0.0f;
    float textureOffsetV = 0.0f;
    cWaterMesh meshA;
    cWaterMesh meshB;  // mirrored both ways
};

class sSpriteWave : public sSprite {
public:
    void ReadOwnProperties() override;
    void Update(int updateCount) override;
    void Draw(Orvo::Graphics* g) override;

private:
    friend struct UiTestAccess;

    cWaterMesh mesh;
};

// Which side of the skew quad moves.
enum eSkewSide : int { kSkewLeft = 0, kSkewRight = 1, kSkewTop = 2, kSkewBottom = 3 };

class sSpriteSkew : public sSprite {
public:
    void ReadOwnProperties() override;
    void Update(int updateCount) override;
    void Draw(Orvo::Graphics* g) override;

    // The six vertices with the moving side displaced (two triangles:
    // top-left, top-right, bottom-right and bottom-right, bottom-left,
    // top-left).
    void DisplacedVertices(Orvo::TexturedVertex out[6]) const;

private:
    friend struct UiTestAccess;

    friend void PushSkew(sSpriteSkew* skew, float pointX, float pointY, float moveX, float moveY);

    int side = -1;
    float noiseX = 0.0f, noiseY = 0.0f;           // amplitudes, pixels
    int noisePeriodX = 0, noisePeriodY = 0;       // ms
    int noisePhaseX = 0, noisePhaseY = 0;         // ms
    float noiseOffsetX = 0.0f, noiseOffsetY = 0.0f;
    Orvo::TexturedVertex vertices[6] = {};
    float pushX = 0.0f, pushY = 0.0f;
    float velocityX = 0.0f, velocityY = 0.0f;
    float displacementX = 0.0f, displacementY = 0.0f;
    float springX = 0.0f, springY = 0.0f;
};

// A pointer move over the skew quad: the movement adds to its push force
// when the new position lies inside the quad as drawn.
void PushSkew(sSpriteSkew* skew, float pointX, float pointY, float moveX, float moveY);
