// A water mesh's rectangle, scroll and clock as tests read them after a
// build or a tick; the owners draw through Triangles() and Texture().
#pragma once

#include "game/effects/water_mesh.hpp"

struct WaterMeshTestAccess {
    static int32_t Time(const cWaterMesh& mesh) { return mesh.time; }
    static int32_t DivisionsX(const cWaterMesh& mesh) { return mesh.divisionsX; }
    static int32_t DivisionsY(const cWaterMesh& mesh) { return mesh.divisionsY; }
    static float ScrollU(const cWaterMesh& mesh) { return mesh.scrollU; }
    static float ScrollV(const cWaterMesh& mesh) { return mesh.scrollV; }
    static float OriginX(const cWaterMesh& mesh) { return mesh.originX; }
    static float OriginY(const cWaterMesh& mesh) { return mesh.originY; }
    static float Height(const cWaterMesh& mesh) { return mesh.height; }
};
