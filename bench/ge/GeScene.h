// The benchmark scenes, shared by the engine's own benchmark and the one that
// draws them through a peer renderer: layers of textured quads at two depths
// covering the 480x272 screen, 64x64 bilinear texture, modulate,
// source-alpha blend, optional linear fog.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/GuestMemory.h"
#include "platform/ge/GeInterpreter.h"
#include "platform/ge/GeUtil.h"

namespace gebench {

struct Vertex {  // 0x19F: float uv, 8888 colour, float position
  float u, v;
  uint32_t color;
  float x, y, z;
};

constexpr int kWidth = 480, kHeight = 272;
constexpr float kFovY = 60.0f, kNear = 1.0f, kFar = 100.0f;
constexpr uint32_t kFogColor = 0x604020;  // BGR
constexpr float kFogEnd = 8.0f, kFogScale = 1.0f / 6.0f;

inline uint32_t TexelAt(int i) { return 0xC0000000u | static_cast<uint32_t>(i * 2654435761u) >> 8; }

// Two layers of grid x grid quads as triangle lists.
inline std::vector<Vertex> SceneVertices(int grid) {
  std::vector<Vertex> out;
  for (int layer = 0; layer < 2; ++layer) {
    float z = -3.0f - layer;
    for (int j = 0; j < grid; ++j)
      for (int i = 0; i < grid; ++i) {
        float x0 = -2.0f * (-z) + 4.0f * (-z) * i / grid, x1 = -2.0f * (-z) + 4.0f * (-z) * (i + 1) / grid;
        float y0 = -1.2f * (-z) + 2.4f * (-z) * j / grid, y1 = -1.2f * (-z) + 2.4f * (-z) * (j + 1) / grid;
        uint32_t c = 0xA0FFFFFF;
        Vertex q[4] = {{0, 0, c, x0, y0, z}, {1, 0, c, x1, y0, z}, {0, 1, c, x0, y1, z}, {1, 1, c, x1, y1, z}};
        int order[6] = {0, 1, 2, 1, 3, 2};
        for (int k : order) out.push_back(q[k]);
      }
  }
  return out;
}

inline uint8_t* Area() {
  static auto* a = static_cast<uint8_t*>(guest::ReserveRam(16u << 20, 128, "ge bench"));
  return a;
}

// Every scene's list starts on the 480 x 272 frame buffer with its depth
// buffer, and draws through the same perspective.
inline void StartSceneList(uint32_t* list) {
  GeuInit();
  GeuStart(kGeuCall, list);
  GeuDrawBuffer(kGeuPsm8888, 0, 512);
  GeuDepthBuffer(0x110000, 512);
  GeuOffset(2048 - kWidth / 2, 2048 - kHeight / 2);
  GeuViewport(2048, 2048, kWidth, kHeight);
  GeuDepthRange(65535, 0);
  GeuScissor(0, 0, kWidth, kHeight);
}
inline void LoadSceneMatrices() {
  GeuMatrixMode(kGeuProjection), GeuLoadIdentity(),
      GeuPerspective(kFovY, static_cast<float>(kWidth) / kHeight, kNear, kFar);
  GeuMatrixMode(kGeuView), GeuLoadIdentity();
  GeuMatrixMode(kGeuModel), GeuLoadIdentity();
}

// Builds the frame list once; returns its address.
inline uint32_t BuildScene(int grid, bool fog) {
  uint8_t* a = Area();
  auto* tex = reinterpret_cast<uint32_t*>(a);
  for (int i = 0; i < 64 * 64; ++i) tex[i] = TexelAt(i);
  auto* verts = reinterpret_cast<Vertex*>(a + 0x10000);
  auto* list = reinterpret_cast<uint32_t*>(a + 0x800000);
  std::vector<Vertex> v = SceneVertices(grid);
  for (size_t i = 0; i < v.size(); ++i) verts[i] = v[i];
  StartSceneList(list);
  GeuDisable(kGeuDepthTest);
  GeuEnable(kGeuBlend);
  GeuBlendFunc(0, 2, 3, 0, 0);
  LoadSceneMatrices();
  GeuMatrixUpdate();
  if (fog) {
    GeuSendCommand(0xCF, kFogColor);
    GeuSendFloat(0xCD, kFogEnd), GeuSendFloat(0xCE, kFogScale);
    GeuEnable(kGeuFog);
  }
  GeuTexMode(3, 0, 0, 0), GeuTexImage(0, 64, 64, 64, tex);
  GeuTexFunc(0, 1), GeuTexFilter(1, 1), GeuTexScale(1, 1), GeuTexOffset(0, 0);
  GeuEnable(kGeuTexture2D);
  GeuDrawArray(3, 0x19F, static_cast<int>(v.size()), nullptr, verts);
  GeuFinish();
  return guest::ToGuest(list);
}

// The field map's pixel state over the same layers, nearest first: Gouraud
// colour without a texture, a blend with fixed factors white and black, an
// alpha test (alpha above 0) and a depth test with writes.
inline uint32_t BuildMapStateScene(int grid) {
  uint8_t* a = Area();
  auto* verts = reinterpret_cast<Vertex*>(a + 0x10000);
  auto* list = reinterpret_cast<uint32_t*>(a + 0x800000);
  std::vector<Vertex> v = SceneVertices(grid);
  for (size_t i = 0; i < v.size(); ++i) {
    verts[i] = v[i];
    verts[i].color = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u) >> 8;
  }
  StartSceneList(list);
  GeuEnable(kGeuDepthTest);
  GeuDepthFunc(7);
  GeuDepthMask(false);
  GeuEnable(kGeuAlphaTest);
  GeuAlphaFunc(6, 0, 255);
  GeuEnable(kGeuBlend);
  GeuBlendFunc(0, 10, 10, 0xFFFFFF, 0);
  LoadSceneMatrices();
  GeuMatrixUpdate();
  GeuDisable(kGeuTexture2D);
  GeuDrawArray(3, 0x19F, static_cast<int>(v.size()), nullptr, verts);
  GeuFinish();
  return guest::ToGuest(list);
}

// A figure's draw far off, as a common enemy is drawn: draws of 32 tiny
// triangles (about 22 pixels each) over a patch of about 100 x 100 pixels
// leaning away from the eye, a 16 x 16 indexed texture bilinear over an 8888
// palette, modulate, source-alpha blend, depth test with writes.
inline uint32_t BuildFigureScene() {
  uint8_t* a = Area();
  auto* tex = a;
  for (int i = 0; i < 16 * 16; ++i) tex[i] = static_cast<uint8_t>(static_cast<uint32_t>(i) * 2654435761u >> 24);
  auto* clut = reinterpret_cast<uint32_t*>(a + 0x1000);
  for (int i = 0; i < 256; ++i) clut[i] = TexelAt(i) | 0xFF000000u;
  auto* verts = reinterpret_cast<Vertex*>(a + 0x10000);
  auto* list = reinterpret_cast<uint32_t*>(a + 0x800000);
  constexpr int kGrid = 16, kQuadsPerDraw = 16;
  std::vector<Vertex> v;
  for (int j = 0; j < kGrid; ++j)
    for (int i = 0; i < kGrid; ++i) {
      auto corner = [&](int ci, int cj) {
        float x = -1.8f + 3.6f * static_cast<float>(ci) / kGrid, y = -1.8f + 3.6f * static_cast<float>(cj) / kGrid;
        return Vertex{static_cast<float>(ci) / kGrid, static_cast<float>(cj) / kGrid, 0xE0FFFFFF, x, y,
                      -8.0f - 0.3f * x};
      };
      Vertex q[4] = {corner(i, j), corner(i + 1, j), corner(i, j + 1), corner(i + 1, j + 1)};
      int order[6] = {0, 1, 2, 1, 3, 2};
      for (int k : order) v.push_back(q[k]);
    }
  for (size_t i = 0; i < v.size(); ++i) verts[i] = v[i];
  StartSceneList(list);
  GeuEnable(kGeuDepthTest);
  GeuDepthFunc(1);
  GeuDepthMask(false);
  GeuEnable(kGeuBlend);
  GeuBlendFunc(0, 2, 3, 0, 0);
  LoadSceneMatrices();
  GeuMatrixUpdate();
  GeuClutMode(3, 0, 255, 0), GeuClutLoad(32, clut);
  GeuTexMode(5, 0, 0, 0), GeuTexImage(0, 16, 16, 16, tex);
  GeuTexFunc(0, 1), GeuTexFilter(1, 1), GeuTexScale(1, 1), GeuTexOffset(0, 0);
  GeuEnable(kGeuTexture2D);
  const int perDraw = 6 * kQuadsPerDraw;
  for (size_t at = 0; at < v.size(); at += perDraw) GeuDrawArray(3, 0x19F, perDraw, nullptr, verts + at);
  GeuFinish();
  return guest::ToGuest(list);
}

// The frames the battle draws round each common enemy it can lock on to:
// six markers of eight lines each, through positions, four 25 pixels long
// across and four 2 pixels down, each line a draw of its own, Gouraud from
// dark to light gold, source-alpha blend over a depth test without writes.
struct MarkerVertex {  // 0x80011C: 8888 colour, 16-bit through position
  uint32_t color;
  int16_t x, y, z, pad;
};
inline uint32_t BuildMarkerScene() {
  uint8_t* a = Area();
  auto* verts = reinterpret_cast<MarkerVertex*>(a + 0x10000);
  auto* list = reinterpret_cast<uint32_t*>(a + 0x800000);
  // Every line passes its depth test.
  std::memset(guest::VramBase() + 0x110000, 0, 512 * kHeight * 2);
  StartSceneList(list);
  GeuEnable(kGeuDepthTest);
  GeuDepthFunc(7);
  GeuDepthMask(true);
  GeuEnable(kGeuAlphaTest);
  GeuAlphaFunc(7, 0, 255);
  GeuEnable(kGeuBlend);
  GeuBlendFunc(0, 2, 3, 0, 0);
  GeuShadeModel(kGeuSmooth);
  GeuDisable(kGeuTexture2D);
  MarkerVertex* v = verts;
  for (int m = 0; m < 6; ++m) {
    const int16_t x = static_cast<int16_t>(60 + 64 * m), y = static_cast<int16_t>(100 + 9 * m);
    const uint32_t alpha = static_cast<uint32_t>(60 + 30 * m) << 24, dark = alpha | 0x004C66u,
                   light = alpha | 0x00CCFFu;
    const int16_t ends[8][4] = {{x, y, int16_t(x + 24), y},
                                {int16_t(x + 49), y, int16_t(x + 24), y},
                                {x, int16_t(y + 4), int16_t(x + 25), int16_t(y + 4)},
                                {int16_t(x + 49), int16_t(y + 4), int16_t(x + 24), int16_t(y + 4)},
                                {x, y, x, int16_t(y + 2)},
                                {int16_t(x + 49), y, int16_t(x + 49), int16_t(y + 2)},
                                {x, int16_t(y + 4), x, int16_t(y + 2)},
                                {int16_t(x + 49), int16_t(y + 4), int16_t(x + 49), int16_t(y + 2)}};
    for (const auto& e : ends) {
      v[0] = {dark, e[0], e[1], 85, 0}, v[1] = {light, e[2], e[3], 85, 0};
      GeuDrawArray(1, 0x80011C, 2, nullptr, v);
      v += 2;
    }
  }
  GeuFinish();
  return guest::ToGuest(list);
}

}  // namespace gebench
