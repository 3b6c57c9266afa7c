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

// Vertices the tessellation of a u x v grid makes, so a caller can refuse a
// patch before paying for it (counts and divisions as the command holds them).
uint64_t PatchVertexCount(bool spline, int u, int v, int divS, int divT);
// Largest mesh one patch command may make; its buffers come from the game
// heap, and no model of the game comes near it.
constexpr uint64_t kMaxPatchVertices = 1u << 16;

// cp holds u x v control points, row by row. Missing texture coordinates
// are generated from the surface parameter (0..1 over the whole surface).
void TessellateBezier(const ModelVertex* cp, int u, int v, int divS, int divT, bool genUv, uint8_t prim,
                      PatchMesh& out);
// Edge types: bit 0 open start, bit 1 open end (an open edge reaches its
// last control points).
void TessellateSpline(const ModelVertex* cp, int u, int v, int uEdges, int vEdges, int divS, int divT, bool genUv,
                      uint8_t prim, PatchMesh& out);

}  // namespace ge
