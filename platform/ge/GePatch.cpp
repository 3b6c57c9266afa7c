// Patch tessellation (see GePatch.h).
#include "platform/ge/GePatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ge {
namespace {

// Accumulates w x cp into out for every attribute except weights.
void Accumulate(ModelVertex& out, const ModelVertex& cp, float w) {
  // Adds to what out already holds, so the caller must start from Blank().
  for (int i = 0; i < 3; ++i) out.pos[i] += w * cp.pos[i], out.nrm[i] += w * cp.nrm[i];
  for (int i = 0; i < 2; ++i) out.uv[i] += w * cp.uv[i];
  for (int i = 0; i < 4; ++i) out.col[i] += w * cp.col[i];
}

// The four weights sum to 1: t = 0 gives {1, 0, 0, 0}, so a tile passes through its corner points,
// and t = 0.5 gives {0.125, 0.375, 0.375, 0.125}.
void Bernstein(float t, float* b) {
  float s = 1.0f - t;
  b[0] = s * s * s, b[1] = 3 * t * s * s, b[2] = 3 * t * t * s, b[3] = t * t * t;
}

// Cubic B-spline basis over n points at parameter t in [0, n - 3].
std::vector<float> Knots(int n, int edges) {
  std::vector<float> k(n + 4);
  // Unit spacing with k[3] = 0 and k[n] = n - 3, the two ends of the parameter range.
  for (int i = 0; i < n + 4; ++i) k[i] = static_cast<float>(i - 3);
  // Four equal knots pull the surface onto its end control point. For n = 5 with both bits set the
  // knots are 0 0 0 0 1 2 2 2 2.
  if (edges & 1)
    for (int i = 0; i < 4; ++i) k[i] = 0.0f;
  if (edges & 2)
    for (int i = n; i < n + 4; ++i) k[i] = static_cast<float>(n - 3);
  return k;
}

// Cox-de Boor recurrence, raising the degree from 0 to 3. With uniform knots t = 0 gives 1/6, 2/3,
// 1/6, 0; with an open start it gives 1, 0, 0, 0.
void SplineBasis(const std::vector<float>& k, int n, float t, std::vector<float>& out) {
  // The end of the range belongs to the last interval.
  if (t >= k[n]) t = std::nextafter(k[n], k[3]);
  std::vector<float> N(n + 3, 0.0f);
  for (int i = 0; i < n + 3; ++i) N[i] = (k[i] <= t && t < k[i + 1]) ? 1.0f : 0.0f;
  for (int d = 1; d <= 3; ++d) {
    // Works in place: i must ascend so that N[i + 1] still holds the lower degree when N[i] is
    // replaced.
    for (int i = 0; i + d < n + 3; ++i) {
      float a = k[i + d] - k[i], b = k[i + d + 1] - k[i + 1];
      // Repeated knots make zero-width spans; their term counts as 0 instead of dividing by zero.
      float left = a > 0.0f ? (t - k[i]) / a * N[i] : 0.0f;
      float right = b > 0.0f ? (k[i + d + 1] - t) / b * N[i + 1] : 0.0f;
      N[i] = left + right;
    }
  }
  out.assign(N.begin(), N.begin() + n);
}

void Connect(int cols, int rows, uint32_t first, uint8_t prim, PatchMesh& out) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      // A row holds cols + 1 vertices. With cols = 2 and first = 0, the cell at r = 1, c = 1 has
      // corners 4, 5, 7 and 8.
      uint32_t i = first + r * (cols + 1) + c;
      uint32_t a = i, b = i + 1, d = i + cols + 1, e = d + 1;
      if (prim == kPatchTriangles) {
        // Both triangles share the edge b-d and wind the same way.
        out.tris.insert(out.tris.end(), {a, d, b, b, d, e});
      } else if (prim == kPatchLines) {
        // Each cell draws only two of its edges, as its neighbours draw the others; the last
        // column and row close the border, so no edge is drawn twice.
        out.tris.insert(out.tris.end(), {a, b, a, d});
        if (c == cols - 1) out.tris.insert(out.tris.end(), {b, e});
        if (r == rows - 1) out.tris.insert(out.tris.end(), {d, e});
      }
    }
  }
  // Runs to the end of verts, so Connect must be called right after a tile's vertices are appended
  // and before the next tile's.
  if (prim == kPatchPoints)
    for (uint32_t i = first; i < out.verts.size(); ++i) out.tris.push_back(i);
}

// Weights are copied rather than blended because Accumulate leaves them out: the whole patch takes
// those of its first control point.
ModelVertex Blank(const ModelVertex& like) {
  ModelVertex v;
  std::memset(&v, 0, sizeof v);
  v.hasColor = like.hasColor;
  std::memcpy(v.wt, like.wt, sizeof v.wt);
  return v;
}

}  // namespace

// Must agree with the loops of both tessellators. Divisions 2 and 3 give (2 * 2 + 1) * (1 * 3 + 1)
// = 20 for a 5x4 spline, and 2 * 1 * 3 * 4 = 24 for a 7x4 Bezier, whose tiles repeat their border
// vertices.
uint64_t PatchVertexCount(bool spline, int u, int v, int divS, int divT) {
  if (u < 4 || v < 4) return 0;
  uint64_t s = static_cast<uint64_t>(std::max(divS, 1)), t = static_cast<uint64_t>(std::max(divT, 1));
  if (spline) return (static_cast<uint64_t>(u - 3) * s + 1) * (static_cast<uint64_t>(v - 3) * t + 1);
  return static_cast<uint64_t>((u - 1) / 3) * static_cast<uint64_t>((v - 1) / 3) * (s + 1) * (t + 1);
}

void TessellateBezier(const ModelVertex* cp, int u, int v, int divS, int divT, bool genUv, uint8_t prim,
                      PatchMesh& out) {
  out.verts.clear(), out.tris.clear();
  // Neighbouring tiles share a line of control points, so 7 points make 2 tiles; an eighth is left
  // unused, and fewer than 4 make an empty mesh.
  int pu = (u - 1) / 3, pv = (v - 1) / 3;
  divS = std::max(divS, 1), divT = std::max(divT, 1);
  for (int py = 0; py < pv; ++py) {
    for (int px = 0; px < pu; ++px) {
      uint32_t first = static_cast<uint32_t>(out.verts.size());
      for (int j = 0; j <= divT; ++j) {
        float t = static_cast<float>(j) / divT, bt[4];
        Bernstein(t, bt);
        for (int i = 0; i <= divS; ++i) {
          float s = static_cast<float>(i) / divS, bs[4];
          Bernstein(s, bs);
          ModelVertex o = Blank(cp[0]);
          for (int b = 0; b < 4; ++b)
            for (int a = 0; a < 4; ++a) Accumulate(o, cp[(py * 3 + b) * u + px * 3 + a], bt[b] * bs[a]);
          if (genUv) o.uv[0] = (px + s) / pu, o.uv[1] = (py + t) / pv;
          out.verts.push_back(o);
        }
      }
      Connect(divS, divT, first, prim, out);
    }
  }
}

void TessellateSpline(const ModelVertex* cp, int u, int v, int uEdges, int vEdges, int divS, int divT, bool genUv,
                      uint8_t prim, PatchMesh& out) {
  out.verts.clear(), out.tris.clear();
  if (u < 4 || v < 4) return;
  divS = std::max(divS, 1), divT = std::max(divT, 1);
  int segU = u - 3, segV = v - 3;
  int cols = segU * divS, rows = segV * divT;
  std::vector<float> ku = Knots(u, uEdges), kv = Knots(v, vEdges), bu, bv;
  // The u weights are the same for every row, so they are worked out once per column.
  std::vector<std::vector<float>> basisU(cols + 1);
  for (int i = 0; i <= cols; ++i) SplineBasis(ku, u, static_cast<float>(i) / divS, basisU[i]);
  for (int j = 0; j <= rows; ++j) {
    SplineBasis(kv, v, static_cast<float>(j) / divT, bv);
    for (int i = 0; i <= cols; ++i) {
      ModelVertex o = Blank(cp[0]);
      for (int b = 0; b < v; ++b) {
        // At most four weights are nonzero in each direction, so skipping zeros leaves no more
        // than 16 control points per vertex.
        if (bv[b] == 0.0f) continue;
        for (int a = 0; a < u; ++a)
          if (basisU[i][a] != 0.0f) Accumulate(o, cp[b * u + a], bv[b] * basisU[i][a]);
      }
      if (genUv) o.uv[0] = static_cast<float>(i) / cols, o.uv[1] = static_cast<float>(j) / rows;
      out.verts.push_back(o);
    }
  }
  // The whole surface is one grid from index 0, so segments share their border vertices, unlike
  // Bezier tiles.
  Connect(cols, rows, 0, prim, out);
}

}  // namespace ge
