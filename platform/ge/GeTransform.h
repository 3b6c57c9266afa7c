// Vertex fetch and transform: decodes vertices of any vertex-type word, skins
// and morphs them, and takes them to clip space with colours and texture
// coordinates ready for clipping and rasterising.
#pragma once

#include <cstdint>

#include "platform/ge/GeLighting.h"
#include "platform/ge/GeRegs.h"

namespace ge {

// Where each attribute sits in one vertex. Each attribute is aligned to its
// own component size in the order weights, texture, colour, normal,
// position; the stride is aligned to the largest component. Morph targets
// are `morphs` consecutive copies of `oneSize` bytes.
struct VertexLayout {
  uint32_t vtype = 0;
  uint8_t tcFmt = 0, colFmt = 0, nrmFmt = 0, posFmt = 0, wtFmt = 0, idxFmt = 0;
  uint8_t weights = 1, morphs = 1;  // counts, 1..8
  bool through = false;
  uint8_t wtOff = 0, tcOff = 0, colOff = 0, nrmOff = 0, posOff = 0;
  uint32_t oneSize = 0;  // bytes of one copy
  uint32_t stride = 0;   // oneSize * morphs
};
VertexLayout DecodeLayout(uint32_t vtype);

// A vertex in its own (model) space, as fetched from memory.
struct ModelVertex {
  float pos[3];
  float nrm[3];
  float uv[2];   // normalised, or texels in through mode
  float col[4];  // 0..1
  float wt[8];
  bool hasColor;
};

// A vertex after transform: clip space, or pixels in through mode (w = 1).
struct ClipVertex {
  float x, y, z, w;
  float u, v;        // texture coordinates in level-0 texels
  float r, g, b, a;  // primary colour 0..255
  float sr, sg, sb;  // secondary (specular) colour 0..255
  float fog;         // 1 = clear, 0 = fog colour
};

struct TransformState {
  VertexLayout layout;
  float wvp[16];  // projection x view x world, column-major 4x4
  float world[12];
  float viewWorld[12];  // for fog depth
  float bone[8][12];
  float morph[8];
  bool skinned = false;
  float uvScale[2], uvOff[2];
  uint8_t mapMode = 0, projSrc = 0, envU = 0, envV = 0;
  float texMtx[12];
  float envAxis[2][3];       // light positions used as environment-map axes
  float texW = 1, texH = 1;  // level-0 size in texels
  bool fog = false;
  float fogEnd = 0, fogScale = 0;
  uint32_t defaultColor = 0;  // ABGR: ambient material colour and alpha
  LightingState light;
};

// lights: the lighting part too (else it is kept from the last build).
void BuildTransformState(const Regs& r, TransformState& s, bool lights = true);

// Reads vertex `index` at `vertices` (host pointer to validated memory).
void FetchVertex(const TransformState& s, const uint8_t* vertices, uint32_t index, ModelVertex& out);

// Model vertex -> clip vertex (transform, lighting, texture generation, fog).
void TransformVertex(const TransformState& s, const ModelVertex& in, ClipVertex& out);
// Both of the above for vertex `index`.
void FetchTransform(const TransformState& s, const uint8_t* vertices, uint32_t index, ClipVertex& out);

// Column-major helpers shared by the stages and tests.
void MulMat44(const float* a, const float* b, float* out);  // out = a x b
void Mat43To44(const float* m43, float* out);

}  // namespace ge
