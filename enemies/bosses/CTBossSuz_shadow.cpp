// The bird's projected shadow: its shadow model rendered from far above into
// a small 16-bit target (white where nothing falls), which the floor
// particle under the bird multiplies onto the scene.
#include <cmath>
#include <new>

#include "enemies/bosses/CTBossSuz.h"
#include "graphics/CMDisplayMng.h"
#include "graphics/CTMotionPlayer.h"
#include "platform/GuestMemory.h"
#include "platform/ge/GeRegs.h"
#include "platform/ge/GeUtil.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgModelDraw.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"

namespace enemies {

namespace {

struct FillVertex {
  uint32_t colour;
  int16_t x, y, z, pad;
};
static_assert(sizeof(FillVertex) == 12);
constexpr uint32_t kFillVtype = 0x80011C;  // through, 8888 colour, s16 position
constexpr int kPrimSprites = 6;

// The call lists the engine reads: guest memory, rebuilt each drawn frame.
struct ShadowLists {
  uint32_t enter[64];
  uint32_t leave[32];
  FillVertex fill[2];
};

ShadowLists* Lists() {
  static ShadowLists* s = [] {
    void* p = guest::ReserveRam(sizeof(ShadowLists), 64, "suz shadow");
    return p ? new (p) ShadowLists{} : nullptr;
  }();
  return s;
}

void DrawTarget(uint8_t psm, uint32_t offset, uint32_t width) {
  // Raw commands: the utility layer's buffer calls would move the display.
  GeuSendCommand(ge::kPsm, psm);
  GeuSendCommand(ge::kFbp, offset & 0xFFFFFF);
  GeuSendCommand(ge::kFbw, width);
}

void CallFrom(guest::GuestAddr start, VtgPacket* packet, const uint32_t* list, bool pre) {
  uint32_t* w = guest::FromGuest<uint32_t>(start);
  if (!w) return;
  const guest::GuestAddr end = VtgGe__Addr(VtgGe__Call(w, guest::ToGuest(list)));
  if (pre)
    VtgPacket__EndPreSegment(packet, end);
  else
    VtgPacket__EndPostSegment(packet, end);
}

}  // namespace

void CTBossSuz::DrawShadow(VtgPacket* packet) {
  const float strength = AdvanceShadowStrength();
  ShadowLists* s = Lists();
  VtgContext* ctx = packet ? packet->context.get() : nullptr;
  if (!s || !ctx) return;
  // Into the shadow target, filled white: no shadow where the bird is not.
  s->fill[0] = {0xFFFFFFFF, 0, 0, 0, 0};
  s->fill[1] = {0xFFFFFFFF, int16_t(kSuzShadowSize), int16_t(kSuzShadowSize), 0, 0};
  GeuStart(kGeuCall, s->enter);
  DrawTarget(kGeuPsm5650, kSuzShadowVram, kSuzShadowSize);
  GeuOffset(0, 0);
  GeuViewport(kSuzShadowSize / 2, kSuzShadowSize / 2, kSuzShadowSize, kSuzShadowSize);
  GeuScissor(0, 0, kSuzShadowSize, kSuzShadowSize);
  GeuDisable(kGeuDepthTest);
  GeuDisable(kGeuBlend);
  GeuDisable(kGeuTexture2D);
  GeuDrawArray(kPrimSprites, kFillVtype, 2, nullptr, s->fill);
  GeuEnable(kGeuBlend);
  GeuFinish();
  CallFrom(VtgPacket__BeginPreSegment(packet), packet, s->enter, true);
  // Back to the frame's own buffer: the one the list will draw into when it
  // runs after this frame's flip.
  GeuStart(kGeuCall, s->leave);
  DrawTarget(kGeuPsm8888, SuzMainDrawBuffer(), kFrameBufferWidth);
  GeuOffset(0x710, 0x778);
  GeuViewport(0x800, 0x800, 480, 272);
  GeuScissor(0, 0, 480, 272);
  GeuEnable(kGeuDepthTest);
  GeuFinish();
  CallFrom(VtgPacket__BeginPostSegment(packet), packet, s->leave, false);

  if (!m_pShadowModel) return;
  VtgVector centre{0, 0, 0, 1};
  float radius = 0;
  VtgModelFile__GetBoundingSphere(m_pShadowModel, &centre, &radius);
  centre.w = 1;
  VtgVector aim;
  VtgMath__MtxApplyVec4(&aim, &world, &centre);
  aim.w = 1;  // the world matrix keeps the scale's w in its last row
  const VtgVector eye{0, -10000.0f, 0, 1};
  const float r = radius * scale.x;
  const VtgVector dir{aim.x - eye.x, aim.y - eye.y, aim.z - eye.z, 0};
  const float dist = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  if (!(r < dist)) return;
  const float t = r / std::sqrt(dist * dist - r * r);
  const VtgCameraDesc desc{1.0f, dist + r + 1.0f, -t, t, -t, t, 65535.0f, 1.0f,
                           0.0f, float(kSuzShadowSize - 1), 0.0f, float(kSuzShadowSize - 1), 0.0f, 0.0f};
  VtgMatrix view;
  const VtgVector up{0, 0, 1, 0};  // looking straight down, z up the picture
  const VtgVector unit{dir.x / dist, dir.y / dist, dir.z / dist, 0};
  VtgMath__MtxLookDir(&view, &eye, &unit, &up);
  VtgCamera* camera = VtgCamera__Create(ctx, &desc, &view);
  VtgLightDesc light;
  VtgLight__InitDesc(&light);
  light.ambient = {strength, strength, strength, 1.0f};
  VtgPacket__SetLights(packet, VtgLight__CreateSet(ctx, &light));
  VtgPacket__SetCamera(packet, camera);
  VtgModel__Draw(packet, m_pShadowModel, motion ? motion->worldMatrices : nullptr, &world, nullptr);
}

uint32_t SuzMainDrawBuffer() {
  return uint32_t(GetDisplayPacing().drawBufferIndex ^ 1) * kDisplayBufferSize;
}

}  // namespace enemies
