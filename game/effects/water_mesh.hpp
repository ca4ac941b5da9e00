// A rectangle of the screen drawn as a tiled, scrolling texture on a grid
// of vertices that ripple independently: the surface of the water objects
// and of the front end's wave sprites.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/rasterizer/textured_vertex.hpp"

namespace Orvo {
class Image;
}

// One vertex of the grid.
struct sWaterVertex {
    float x = 0.0f, y = 0.0f;  // screen pixels
    float u = 0.0f, v = 0.0f;  // 0..1
    uint32_t color = 0xFFFFFFFFu;  // opaque white; not used when drawing
    int32_t phase = 0;             // ms
};

// A corner of a tessellated quad.
struct sWaterCorner {
    float x, y, u, v;
};

class cWaterMesh {
public:
    cWaterMesh() = default;
    cWaterMesh(const cWaterMesh&) = delete;
    cWaterMesh& operator=(const cWaterMesh&) = delete;

    // Allocates the grid and the triangle array (the only allocations),
    // gives every vertex a random phase and lays the mesh out. The plane
    // ripples its inner vertices up and down, the mirror all but its top
    // row and side columns sideways, the border every vertex up and down,
    // the caustic its inner vertices sideways.
    void BuildPlane(int divisionsX, int divisionsY, Orvo::Image* image, float originX, float originY, float width,
                    float height, float scrollU, float scrollV);
    void BuildMirror(int divisionsX, int divisionsY, Orvo::Image* image, float originX, float originY,
                     float width, float height, float scrollU, float scrollV);
    void BuildBorder(int divisionsX, int divisionsY, Orvo::Image* image, float originX, float originY,
                     float width, float height, float scrollU, float scrollV);
    void BuildCaustic(int divisionsX, int divisionsY, Orvo::Image* image, float originX, float originY,
                      float width, float height, float scrollU, float scrollV);

    // One 10 ms tick with the owner's new rectangle and scroll (texture
    // pixels): lays the grid out again, moves it by its waves, tessellates.
    void UpdatePlane(float scrollU, float scrollV, float width, float height, float originX, float originY);
    void UpdateMirror(float scrollU, float scrollV, float width, float height, float originX, float originY);
    void UpdateBorder(float scrollU, float scrollV, float width, float height, float originX, float originY);
    void UpdateCaustic(float scrollU, float scrollV, float width, float height, float originX, float originY);

    // The grid laid out again on the rectangle and scroll the owner is drawn
    // with, its waves where the last tick left them: for a view that moved
    // after the owner's last tick, or while it was not updated at all.
    void Place(float scrollU, float scrollV, float width, float height, float originX, float originY);

    // Rebuilds the triangle list from the grid, splitting the cells in
    // which the texture wraps.
    void Tessellate();
    // Appends the two triangles of a quad (top-left, top-right,
    // bottom-right, bottom-left).
    void AddQuad(const sWaterCorner corners[4], int32_t& counter);

    // What the owner draws with Orvo::Graphics::DrawTrianglesTex.
    const Orvo::TexturedVertex (*Triangles() const)[3] { return triangles.get(); }
    const sWaterVertex& Vertex(int row, int column) const { return vertices[size_t(row * columns + column)]; }
    // The triangles the last tessellation produced.
    int32_t TriangleCount() const { return triangleCount; }
    // The image the triangles are drawn with; not owned.
    Orvo::Image* Texture() const { return image; }
    // The grid's vertex rows and columns.
    int32_t Rows() const { return rows; }
    int32_t Columns() const { return columns; }

private:
    // Tests read the rectangle, scroll and clock a tick left.
    friend struct WaterMeshTestAccess;

    int32_t divisionsX = 0;
    int32_t divisionsY = 0;
    // The capacity once built, then what each tessellation produced.
    int32_t triangleCount = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    std::unique_ptr<sWaterVertex[]> vertices;  // row by row
    int32_t time = 0;                          // ms since the build
    Orvo::Image* image = nullptr;              // not owned
    float scrollU = 0.0f;  // texture pixels, within the image size
    float scrollV = 0.0f;
    float originX = 0.0f;
    float originY = 0.0f;
    float height = 0.0f;

    enum class Variant { Plane, Mirror, Border, Caustic };

    void Build(Variant variant, int divisionsX, int divisionsY, Orvo::Image* image, float originX, float originY,
               float width, float height, float scrollU, float scrollV);
    // A tick: the waves move on, then the layout.
    void Update(Variant variant, float scrollU, float scrollV, float width, float height, float originX,
                float originY, bool build);
    // The rectangle and scroll taken, the grid laid out on them and moved by
    // its waves (given their random phases first when building).
    void LayOut(Variant variant, float scrollU, float scrollV, float width, float height, float originX,
                float originY, bool build);
    bool HasTexture() const;
    void LayOutGrid();
    void Ripple(Variant variant);

    int32_t mCapacity = 0;
    Variant mVariant = Variant::Plane;

    std::unique_ptr<Orvo::TexturedVertex[][3]> triangles;
    float width = 0.0f;
};
