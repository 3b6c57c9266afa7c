/*
 * Draws a grid textured from the scratch area in video memory and pulled toward a centre point, as
 * a warp (12 by 12 vertices) or a glow (24 by 24). Draw has BuildScreenGrabGrid fill the vertices,
 * records the GE commands in the buffer, copies them to the caller's cursor and then requests a
 * capture. Index and weights persist in the buffer under its flags, so one buffer must stay with
 * one mode.
 */
#include "particles/ScreenGrab.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Random.h"
#include "graphics/CMGimMemMngPsp.h"
#include "graphics/CMRenderHelper.h"
#include "particles/CMParticleMngImp.h"
#include "particles/ParticleWorld.h"
#include "platform/GuestMemory.h"
#include "platform/ge/GeUtil.h"

namespace {

uint8_t Byte(float c) { return uint8_t(std::clamp(int32_t(c * 255.0f), 0, 255)); }

void Draw(uint32_t* cursor, ScreenGrabBuffer* b, bool warp, const ScreenGrabAt& at, const VtgVector& colour,
          float width, float height) {
  const int32_t lines = CMGimMemMngPsp::GetScratchLines();
  if (!cursor || !*cursor || !b || lines <= 0) return;
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  // Alternating between two arrays keeps this frame's vertices from overwriting those the previous
  // frame's commands point at.
  const uint32_t parity = mng ? mng->GetFrameCount() & 1 : 0;
  BuildScreenGrabGrid(b, warp, at, colour, width, height, lines, parity);
  const int32_t n = warp ? 12 : 24;
  GeuStart(kGeuCall, b->commands);
  GeuTexScale(1.0f, 1.0f);
  GeuTexOffset(0.0f, 0.0f);
  GeuEnable(kGeuBlend);
  GeuBlendFunc(0, 2, 3, 0, 0);  // source alpha, one minus source alpha
  GeuTexFunc(0, 0);
  GeuTexFilter(1, 1);
  GeuEnable(kGeuTexture2D);
  GeuTexMode(kGeuPsm5650, 0, 0, 0);
  GeuTexImage(0, 256, lines, 256, guest::VramBase() + kScratchVramOffset);
  GeuTexFlush();
  // Float texture coordinates, 8888 colour, float positions, 8-bit indices, screen coordinates.
  const uint32_t vtype = 3u | 7u << 2 | 3u << 7 | 1u << 11 | 1u << 23;
  const ScreenGrabVertex* grid = b->vertices[parity];
  // One strip per pair of rows: 11 strips of 24 vertices for the warp, 23 of 48 for the glow. The
  // base moves down a row each time, so the same 8-bit indices serve every strip.
  for (int32_t r = 0; r + 1 < n; ++r) GeuDrawArray(4, vtype, 2 * n, b->index, grid + r * n);
  GeuEnable(kGeuDepthTest);
  // The commands are copied inline into the caller's list, where a return would end it early.
  const uint32_t words = GeuFinish() / 4 - 1;  // without the return
  uint32_t* w = guest::FromGuest<uint32_t>(*cursor);
  std::memcpy(w, b->commands, words * 4);
  *cursor += words * 4;
  GetParticleWorld()->RequestScreenGrab();
}

}  // namespace

void BuildScreenGrabGrid(ScreenGrabBuffer* b, bool warp, const ScreenGrabAt& at, const VtgVector& colour, float width,
                         float height, int32_t lines, uint32_t parity) {
  const int32_t n = warp ? 12 : 24;
  if (!(b->flags & ScreenGrabBuffer::kIndexBuilt)) {
    b->flags |= ScreenGrabBuffer::kIndexBuilt;
    // Zigzags between a row and the next: for n = 12 it runs 0, 12, 1, 13 and so on.
    for (int32_t i = 0; i < n; ++i) b->index[2 * i] = uint8_t(i), b->index[2 * i + 1] = uint8_t(n + i);
  }
  const float cellX = width / float(n), cellY = height / float(n);
  // The weights depend on width and height, so a new size needs kRebuildWeights set again.
  if (b->flags & ScreenGrabBuffer::kRebuildWeights) {
    b->flags &= ~uint32_t(ScreenGrabBuffer::kRebuildWeights);
    const float k = warp ? 0.5f : 0.45f;
    for (int32_t r = 0; r < n; ++r)
      for (int32_t c = 0; c < n; ++c) {
        const float dx = float(c) * cellX - width / 2.0f + cellX * k;
        const float dy = float(r) * cellY - height / 2.0f + cellY / 2.0f;
        // Strength falls from the centre outwards. At width 100 and distance 20 it is 92 - 40 =
        // 52, giving a warp alpha of 132 and a glow alpha capped at 255; from distance 46 on it is
        // 0.
        const float s = std::clamp(width * 0.92f - 2.0f * std::sqrt(dx * dx + dy * dy), 0.0f, 100.0f);
        const int32_t i = r * n + c;
        if (warp) {
          b->weight[i] = s * (0.6f + GetRandomFloat(0.6f));
          b->alpha[i] = uint8_t(std::clamp(int32_t(s * 2.55f), 0, 255));
        } else {
          b->weight[i] = s * 0.9f;
          b->alpha[i] = uint8_t(std::min(int32_t(s * 2.55f * 6.5f), 255));
        }
      }
  }
  const uint32_t red = Byte(colour.x), green = Byte(colour.y), blue = Byte(colour.z), alpha = Byte(colour.w);
  const float cx = float(at.x), cy = float(at.y);
  ScreenGrabVertex* out = b->vertices[parity & 1];
  for (int32_t r = 0; r < n; ++r)
    for (int32_t c = 0; c < n; ++c) {
      const int32_t i = r * n + c;
      ScreenGrabVertex& v = out[i];
      v.x = std::clamp(cx - width / 2.0f + float(c) * cellX, 0.0f, 480.0f);
      v.y = std::clamp(cy - height / 2.0f + float(r) * cellY, 0.0f, 272.0f);
      v.z = float(at.depth);
      const float wgt = b->weight[i];
      // The weight is a percentage of pull toward the centre: x 100, centre 240 and weight 50
      // sample screen x 170, which is about 90.67 on the 256-wide texture.
      v.u = std::clamp((v.x * (100.0f - wgt) + cx * wgt) * 256.0f * 0.01f / 480.0f, 0.0f, 480.0f);
      v.v = std::clamp((v.y * (100.0f - wgt) + cy * wgt) * float(lines) * 0.01f / 272.0f, 0.0f, 272.0f);
      if (b->alpha[i] == 0) {
        v.colour = 0x00FFFFFF;
        continue;
      }
      // The warp uses the stored alpha only for the zero test above; the glow scales it by the
      // colour's alpha.
      const uint32_t a = warp ? alpha : uint32_t(colour.w * float(b->alpha[i]));
      v.colour = (std::min(a, 255u) << 24) | blue << 16 | green << 8 | red;
    }
}

void DrawScreenWarp(uint32_t* cursor, ScreenGrabBuffer* b, const ScreenGrabAt& at, const VtgVector& colour,
                    float width, float height) {
  Draw(cursor, b, true, at, colour, width, height);
}

void DrawScreenGlow(uint32_t* cursor, ScreenGrabBuffer* b, const ScreenGrabAt& at, const VtgVector& colour,
                    float width, float height) {
  Draw(cursor, b, false, at, colour, width, height);
}
