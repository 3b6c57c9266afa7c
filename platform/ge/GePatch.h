// Patch tessellation: Bezier surfaces (4x4 cubic tiles over the control
// grid) and uniform cubic B-spline surfaces with open or closed edges, cut
// into a grid of model vertices the transform stage takes like any other.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ge/GeTransform.h"

namespace ge {

struct PatchMesh {
  std::vector<ModelVertex> verts;
  std::vector<uint32_t> tris;   // triangle list, or pairs for lines, or singles for points
};

enum PatchPrim : uint8_t { kPatchTriangles = 0, kPatchLines = 1, kPatchPoints = 2 };

// cp holds u x v control points, row by row. Missing texture coordinates
// are generated from the surface parameter (0..1 over the whole surface).
void TessellateBezier(const ModelVertex* cp, int u, int v, int divS, int divT, bool genUv, uint8_t prim,
                      PatchMesh& out);
// Edge types: bit 0 open start, bit 1 open end (an open edge reaches its
// last control points).
void TessellateSpline(const ModelVertex* cp, int u, int v, int uEdges, int vEdges, int divS, int divT, bool genUv,
                      uint8_t prim, PatchMesh& out);

}  // namespace ge
