/*
 * Builds and draws sprites that own their vertices: ribbons drawn as strips, plain vertex lists,
 * and Bezier or spline patches. The constructor fixes the vertex count and fills either the ribbon
 * arrays or the grid, and callers may then change texture coordinates, colours or positions. Draw
 * first refreshes the world matrix, then writes graphics commands at the shared frame cursor and
 * moves the cursor past them. Patches take a detour: their commands are assembled in the sprite's
 * own buffer and copied into the frame list. Grid and command memory comes from the guest heap and
 * is released only after the frame list is done with it.
 */
#include "particles/CTSpriteParticle.h"

#include <cstring>

#include "core/CMHeapMng.h"
#include "graphics/CMDisplayMng.h"
#include "math/MathUtil.h"
#include "particles/CMParticleMngImp.h"
#include "particles/ParticleDrawCursor.h"
#include "platform/GuestMemory.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgPrim.h"

namespace {

constexpr float kHalfPi = 1.5707963f;

void* GuestAlloc(uint32_t bytes) {
  void* p = GetHeapMng()->Alloc(bytes, 64, 0);
  if (p) std::memset(p, 0, bytes);
  return p;
}
// The frame's list may still draw from it.
void GuestFree(void* p) { FreeAfterFrameList(p); }

// Packs red into the lowest byte and alpha into the highest, clamping each channel and dropping
// fractions. Colour (1, 0.5, 0, 1) gives 0xFF007FFF, as 127.5 is cut to 127.
uint32_t Abgr(const VtgVector& c) {
  auto byte = [](float f) {
    const int32_t v = int32_t(f * 255.0f);
    return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v);
  };
  return byte(c.w) << 24 | byte(c.z) << 16 | byte(c.y) << 8 | byte(c.x);
}

}  // namespace

CTSpriteParticle::CTSpriteParticle(int32_t width, int32_t height, uint16_t texSet, uint8_t spriteKind,
                                   uint32_t vertexType)
    : CTParticleBase(0, texSet, nullptr), m_nSpriteKind(spriteKind) {
  if (spriteKind == kBezier || spriteKind == kSpline) {
    // A patch needs at least four control points each way.
    if (width < 4) width = 4;
    if (height < 4) height = 4;
    // Only the patch kinds get a command buffer; for the others commands_ is not allocated here.
    commands_ = static_cast<uint32_t*>(GuestAlloc(kCommandBytes));
  }
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  m_nWidth = width;
  m_nHeight = height;
  // Zero picks the default type. For kinds drawn from the grid, another type has to match the
  // SpriteGridVertex layout, since BuildGrid writes that layout whatever the type says.
  m_nVertexType = vertexType ? vertexType : kDefaultVertexType;
  m_nVertexCount = width * height;
  // The size is copied once and the vertices are built from it, so a later texture change does not
  // resize the sprite.
  m_fTexWidth = float(m_nTexWidth);
  m_fTexHeight = float(m_nTexHeight);
  // Sets PF_VISIBLE, both mode bits and PF_NOCULL, so IsOffScreen returns false for a sprite.
  m_nFlags |= 0x11A;
  VtgMath__MtxIdentity(&m_mWorld);
  m_vPosition = {0.0f, 0.0f, 0.0f, 1.0f};
  m_vColor = {1.0f, 1.0f, 1.0f, 1.0f};
  // Depends on the order of the kind values: those up to kRibbon get the ribbon arrays, higher
  // ones the grid. A new kind must be placed on the right side of kRibbon.
  if (spriteKind <= kRibbon)
    BuildRibbon();
  else
    BuildGrid();
}

CTSpriteParticle::~CTSpriteParticle() {
  GuestFree(commands_);
  GuestFree(m_pGrid);
  delete[] vertexBuffer_;
}

void CTSpriteParticle::BuildRibbon() {
  const int32_t n = m_nVertexCount;
  const int32_t arrays = m_nSpriteKind == kRibbonColoured ? 4 : 3;
  // One allocation holds texture coordinates, rest positions, current positions and, for the
  // coloured kind, colours, n entries each. The other pointers point into it, so only
  // vertexBuffer_ is deleted.
  vertexBuffer_ = new VtgVector[size_t(n) * size_t(arrays)]();
  m_pTexCoords = vertexBuffer_;
  m_pRestPositions = vertexBuffer_ + n;
  m_pPositions = vertexBuffer_ + 2 * n;
  if (arrays == 4) m_pColours = vertexBuffer_ + 3 * n;
  // Fewer than four vertices would leave no row step: one row at least.
  int32_t rows = (n - 2) / 2;
  if (rows < 1) rows = 1;
  const float w = m_fTexWidth, h = m_fTexHeight;
  for (int32_t i = 0; i < n; ++i) {
    // Two vertices share a row, even ones left and odd ones right. With n = 6 there are 2 row
    // steps, so y runs -h/2, 0, h/2 and v runs 0, 0.5, 1.
    const int32_t r = i / 2;
    const float y = float(r) * h / float(rows) - h / 2.0f;
    const bool right = (i & 1) != 0;
    m_pRestPositions[i] = {right ? w / 2.0f : -w / 2.0f, y, 0.0f, 1.0f};
    m_pTexCoords[i] = {right ? 1.0f : 0.0f, float(r) / float(rows), 1.0f, 1.0f};
    if (m_pColours) m_pColours[i] = {1.0f, 1.0f, 1.0f, 1.0f};
  }
  // Draw reads m_pPositions only; the rest positions keep the undeformed shape.
  std::memcpy(m_pPositions, m_pRestPositions, sizeof(VtgVector) * size_t(n));
}

void CTSpriteParticle::BuildGrid() {
  m_pGrid = static_cast<SpriteGridVertex*>(GuestAlloc(uint32_t(sizeof(SpriteGridVertex)) * uint32_t(m_nVertexCount)));
  // On failure the grid stays null, which SetVertex, BuildPatchCommands and Draw each check.
  if (!m_pGrid) return;
  // Divides by the gaps between columns, not the columns: width 5 on a 64 pixel texture puts x at
  // 0, 16, 32, 48 and 64. A single column uses 1 to avoid 0 / 0. Unlike a ribbon, the grid starts
  // at the origin and is not centred.
  const float cw = m_nWidth > 1 ? float(m_nWidth - 1) : 1.0f;
  const float ch = m_nHeight > 1 ? float(m_nHeight - 1) : 1.0f;
  for (int32_t r = 0; r < m_nHeight; ++r)
    for (int32_t c = 0; c < m_nWidth; ++c)
      m_pGrid[r * m_nWidth + c] = {float(c) / cw, float(r) / ch, float(c) * m_fTexWidth / cw,
                                   float(r) * m_fTexHeight / ch, 0.0f};
}

void CTSpriteParticle::SetVertex(int32_t i, const VtgVector& v) {
  if (i < 0 || i >= m_nVertexCount) return;
  // Only texture coordinates change, never positions. A ribbon takes x, y and w with z forced to
  // 1, while a grid takes just x and y.
  if (m_pTexCoords) {
    m_pTexCoords[i] = {v.x, v.y, 1.0f, v.w};
  } else if (m_pGrid) {
    m_pGrid[i].u = v.x;
    m_pGrid[i].v = v.y;
  }
}

void CTSpriteParticle::BuildWorldMatrix() {
  const uint8_t mode = m_nMatrixMode;
  // Mode 0 keeps m_mWorld as it is, so a matrix set from outside survives drawing. When several
  // bits are set, rotate wins, then billboard or upright, then face normal.
  if (mode == 0) return;
  const CMParticleMngImp* mng = CMParticleMngImp::Instance();
  const VtgVector forward{0.0f, 0.0f, 1.0f, 0.0f};
  const VtgVector* view = mng && mng->GetViewDirection() ? mng->GetViewDirection() : &forward;
  const VtgVector up{0.0f, 1.0f, 0.0f, 0.0f};
  VtgMatrix world;
  if (mode & kMatrixRotate) {
    MakeScaleMatrix(&world, &m_vScale);
    const VtgVector angles{m_vRotation.x, m_vRotation.y, m_vRotation.z, 0.0f};
    VtgMath__MtxRotateXYZ(&world, &world, &angles);
    // The rotated matrix is built once. Later changes to position, rotation or scale show only
    // after the mode is set again, whereas the view and normal modes rebuild on each draw.
    m_nMatrixMode = 0;
  } else if (mode & (kMatrixBillboard | kMatrixUpright)) {
    VtgVector target = *view;
    // Dropping the vertical part of the view makes an upright sprite turn towards the camera
    // without tilting. In this branch m_vRotation.x is the roll about z.
    if (!(mode & kMatrixBillboard)) target.y = 0.0f;
    VtgMatrix look, turned;
    MakeLookAtMatrix(&look, nullptr, &up, &target);
    MakeScaleMatrix(&turned, &m_vScale);
    VtgMath__MtxRotateZ(&turned, &turned, m_vRotation.x);
    VtgMath__MtxMul(&world, &look, &turned);
  } else if (mode & kMatrixFaceNormal) {
    VtgMatrix look, flat;
    MakeLookAtMatrix(&look, nullptr, view, &m_vNormal);
    VtgMath__MtxIdentity(&flat);
    VtgMath__MtxRotateX(&flat, &flat, kHalfPi);
    VtgMath__MtxMul(&world, &look, &flat);
    VtgMath__MtxScale(&world, &world, &m_vScale);
  } else {
    return;
  }
  // The position goes in last, so the rotations and scales above cannot affect it.
  world.col[3] = {m_vPosition.x, m_vPosition.y, m_vPosition.z, 1.0f};
  m_mWorld = world;
}

uint32_t CTSpriteParticle::BuildPatchCommands() {
  if (!commands_ || !m_pGrid) return 0;
  const bool spline = m_nSpriteKind == kSpline;
  if (spline) {
    // Wraps at most once per call: offset 1.25 with wrap 1 becomes 0.25. The scroll step therefore
    // has to stay within one wrap length per draw.
    if (m_vTexOffset[0] > m_vWrap[0]) m_vTexOffset[0] -= m_vWrap[0];
    if (m_vTexOffset[1] > m_vWrap[1]) m_vTexOffset[1] -= m_vWrap[1];
  }
  // The list is written without a length check, so any command added below must still fit in
  // kCommandBytes.
  uint32_t* w = commands_;
  w = VtgGe__SetTextureScale(w, 1.0f, 1.0f);
  w = VtgGe__SetTextureOffset(w, m_vTexOffset[0], m_vTexOffset[1]);
  *w++ = 0xE7000001;  // depth writes off
  *w++ = 0xDE000007;  // greater or equal
  *w++ = 0x23000001;
  w = VtgGe__SetTextureFunction(w, 0, 1, 0);
  w = VtgGe__SetTextureMapMode(w, 0, 0, 0);
  *w++ = 0x50000001;  // smooth shading
  if (spline) {
    w = VtgGe__SetMaterialColor(w, Abgr(m_vColor));
    w = VtgGe__SetScissorRect(w, 0, 0, 480, 272);
    w = VtgGe__EnableScissor(w, 1);
    w = VtgGe__EnableBlend(w, 1);
  }
  if (m_bLit) {
    w = VtgGe__EnableLighting(w, 1);
    const VtgVector first{0.7f, -0.1f, 0.3f, 0.0f}, second{0.3f, -0.1f, 0.7f, 0.0f};
    w = VtgGe__SetLight(w, 0, 0, 2, &first);
    w = VtgGe__SetLightColor(w, 0, 2, spline ? 0x101010u : 0xFFFFFFu);
    w = VtgGe__EnableLight(w, 0, 1);
    if (!spline) {
      w = VtgGe__SetLight(w, 1, 0, 2, &second);
      w = VtgGe__SetLightColor(w, 1, 2, 0xFFFFFF);
      w = VtgGe__EnableLight(w, 1, 1);
    }
    w = VtgGe__SetAmbientLight(w, 0xFF303030);
    if (!spline) w = VtgGe__SetMaterialColor(w, Abgr(m_vColor));
    w = VtgGe__EnableLight(w, 2, 0);
    w = VtgGe__EnableLight(w, 3, 0);
  }
  w = VtgGe__LoadMatrix(w, 2, &m_mWorld);
  w = VtgGe__SetPatchDivision(w, uint32_t(m_nPatchDivide[0]), uint32_t(m_nPatchDivide[1]));
  w = VtgGe__SetPatchPrim(w, 4);
  // Guest address 0 stands for no index list. Only the Bezier call takes indices; the spline uses
  // its control points in grid order.
  const guest::GuestAddr indices = m_pIndices ? guest::ToGuest(m_pIndices) : 0;
  const guest::GuestAddr grid = guest::ToGuest(m_pGrid);
  if (spline)
    w = VtgGe__DrawSpline(w, m_nVertexType, uint32_t(m_nWidth), uint32_t(m_nHeight), 3, 3, 0, grid);
  else
    w = VtgGe__DrawBezier(w, m_nVertexType, uint32_t(m_nWidth), uint32_t(m_nHeight), indices, grid);
  if (!spline) w = VtgGe__SetTextureScale(w, 1.0f, 1.0f);
  // Texture offset and depth writes go back to their usual values, so the scroll does not carry
  // over to what is drawn next.
  w = VtgGe__SetTextureOffset(w, 0.0f, 0.0f);
  *w++ = 0xDE000007;
  *w++ = 0xE7000000;  // depth writes on
  return uint32_t(w - commands_);
}

void CTSpriteParticle::Draw() {
  // Runs even when there is no cursor, so a pending rotate mode is used up by this call either
  // way.
  BuildWorldMatrix();
  uint32_t* cursor = ParticleDrawCursor();
  if (!cursor) return;
  // The cursor holds a guest address, so it is converted for writing and converted back at the
  // end. Without that store the next draw would overwrite these commands.
  uint32_t* w = guest::FromGuest<uint32_t>(*cursor);
  const VtgVector* uv = nullptr;
  if (!(m_nFlags & PF_UNTEXTURED)) {
    *w++ = 0xE7000001;
    uv = m_pTexCoords;
  }
  const uint32_t count = uint32_t(m_nVertexCount);
  switch (m_nSpriteKind) {
    case kRibbonColoured:
      w = VtgPrim__DrawStrip3D(w, &m_mWorld, count, uv, reinterpret_cast<const VtgColor*>(m_pColours), m_pPositions,
                               nullptr);
      break;
    case kRibbon: {
      const VtgColor colour{m_vColor.x, m_vColor.y, m_vColor.z, m_vColor.w};
      w = VtgPrim__DrawStrip3DFlat(w, &m_mWorld, count, uv, &colour, m_pPositions, nullptr);
      break;
    }
    case kVertexList:
      if (!m_pGrid) break;
      // The list is drawn in the sprite's own space, like the ribbons.
      w = VtgPrim__SetWorldMatrix(w, &m_mWorld);
      // The same count is passed with or without indices, so an index list needs m_nVertexCount
      // entries.
      w = VtgPrim__EmitVertexDraw(w, uint32_t(m_nPrimitive), m_nVertexType, count,
                                  m_pIndices ? guest::ToGuest(m_pIndices) : 0, guest::ToGuest(m_pGrid));
      break;
    case kBezier:
    case kSpline: {
      const uint32_t words = BuildPatchCommands();
      // BuildPatchCommands returns 0 when the buffer or grid is absent, and then nothing is added
      // for the patch.
      std::memcpy(w, commands_, words * sizeof(uint32_t));
      w += words;
      break;
    }
    default:
      break;
  }
  *cursor = VtgGe__Addr(w);
}

CTSpriteParticle* CMParticleMngImp::CreateSprite(int32_t width, int32_t height, int32_t textureIndex,
                                                 uint8_t spriteKind, uint32_t vertexType) {
  const uint16_t set = textureIndex < 0 ? 0 : uint16_t(ToTextureSetId(textureIndex));
  auto* sprite = new CTSpriteParticle(width, height, set, spriteKind, vertexType);
  // Any negative index means untextured here, not just -1. The flag is added after construction
  // because the base Init overwrites m_nFlags.
  if (textureIndex < 0) sprite->m_nFlags |= PF_UNTEXTURED;
  list3D_.PushBack(sprite);
  return sprite;
}
