// A particle carrying a small mesh: a ribbon (a strip two vertices wide),
// a raw vertex list, or a grid of control points drawn as a Bezier or spline
// patch. The effect that makes it moves its vertices, matrix or texture
// offset each frame; the manager deletes it when it ends.
#pragma once

#include <cstdint>

#include "particles/CTParticle.h"

// What a grid vertex is (vertex type 0x183: float texture coordinates and
// positions).
struct SpriteGridVertex {
  float u, v, x, y, z;
};
static_assert(sizeof(SpriteGridVertex) == 20);

class CTSpriteParticle final : public CTParticleBase {
 public:
  enum : uint8_t { kRibbonColoured = 0, kRibbon = 1, kVertexList = 2, kBezier = 3, kSpline = 4 };
  enum : uint8_t { kMatrixRotate = 0x1, kMatrixBillboard = 0x2, kMatrixFaceNormal = 0x4, kMatrixUpright = 0x8 };
  static constexpr uint32_t kDefaultVertexType = 0x183;
  static constexpr uint32_t kCommandBytes = 512;

  // texSet is the texture set id; vertexType 0 takes the default.
  CTSpriteParticle(int32_t width, int32_t height, uint16_t texSet, uint8_t spriteKind, uint32_t vertexType);
  ~CTSpriteParticle() override;

  void Step() override {}
  void Draw() override;
  // Kinds 0 and 1: texture coordinate i (third value 1); kinds 2 to 4: the u
  // and v of grid vertex i.
  void SetVertex(int32_t i, const VtgVector& v);

  // The world matrix as the matrix mode builds it (mode 1 only once).
  void BuildWorldMatrix();
  // The patch's commands (kinds 3 and 4), built in the command area; their
  // word count. The texture offset of kind 4 wraps first.
  uint32_t BuildPatchCommands();
  const uint32_t* PatchCommands() const { return commands_; }

  uint8_t m_nMatrixMode = kMatrixRotate;
  uint8_t m_nSpriteKind = 0;
  int32_t m_nVertexCount = 0;
  int32_t m_nWidth = 0;
  int32_t m_nHeight = 0;
  float m_fTexWidth = 0.0f;
  float m_fTexHeight = 0.0f;
  VtgMatrix m_mWorld{};
  // Kinds 0 and 1: four arrays of the vertex count in one allocation (the
  // colours only for kind 0).
  VtgVector* m_pTexCoords = nullptr;
  VtgVector* m_pRestPositions = nullptr;
  VtgVector* m_pColours = nullptr;
  VtgVector* m_pPositions = nullptr;
  // Kinds 2 to 4, in guest memory: the engine reads them where they are.
  SpriteGridVertex* m_pGrid = nullptr;
  const void* m_pIndices = nullptr;
  int32_t m_nPrimitive = 4;
  uint32_t m_nVertexType = kDefaultVertexType;
  float m_vTexOffset[2]{};
  uint8_t m_bLit = 0;
  int32_t m_nPatchDivide[2]{4, 4};
  VtgVector m_vNormal{0.0f, -1.0f, 0.0f, 1.0f};
  float m_vWrap[2]{1.0f, 1.0f};

 private:
  void BuildRibbon();
  void BuildGrid();

  VtgVector* vertexBuffer_ = nullptr;
  uint32_t* commands_ = nullptr;
};

// Switches the sprite off (its manager deletes it) and forgets it.
inline void KillSprite(CTSpriteParticle*& sprite) {
  if (sprite) sprite->m_nFlags = 0;
  sprite = nullptr;
}
