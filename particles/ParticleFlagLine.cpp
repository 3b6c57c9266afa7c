/*
 * Updates and draws a sagging, fluttering line of flags hung between m_vPosition and m_vOffset.
 * The update runs by phase: the first call sets look and tables, the second fixes what depends on
 * the line's length, and later ones hide, fade and advance the waves. The draw rebuilds the strip
 * from the wave angles in the work area and takes its texture coordinates from the particle's
 * buffer, so it does nothing until the second call has made that buffer.
 */
#include "particles/ParticleFlagLine.h"

#include <cmath>
#include <cstring>

#include "core/Random.h"
#include "math/MathUtil.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTParticle.h"
#include "particles/ParticleDrawCursor.h"
#include "particles/ParticleWorld.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int32_t kRecords = 32;

// The work area: the sag's sine table, then the three wave angles.
struct FlagWork {
  float sine[16];
  float a, b, c;
};
static_assert(sizeof(FlagWork) <= sizeof(CTParticleBase::m_aWork));

// The work area is copied out and back as bytes, so a changed FlagWork counts only after Store.
FlagWork Work(const CTParticleBase& p) {
  FlagWork w;
  std::memcpy(&w, p.m_aWork, sizeof w);
  return w;
}
void Store(CTParticleBase& p, const FlagWork& w) { std::memcpy(p.m_aWork, &w, sizeof w); }

float Distance(const VtgVector& a, const VtgVector& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return std::sqrt(x * x + y * y + z * z);
}

// A missing table or a set past its end gives a scale of 1.
float ScaleOf(const float* table, uint16_t set) {
  return table && set < CMParticleMngImp::kTextureIds ? table[set] : 1.0f;
}

void Init(CTParticleBase& p) {
  // 0xC00000 sets bits 22 and 23, which the 3D draw reads as pass 3 when bit 24 is clear.
  p.m_nFlags |= 0xC00118;
  p.m_nDrawKind = 12;
  p.m_vColor = {1.0f, 1.0f, 1.0f, 0.9f};
  const CMParticleMngImp* mng = CMParticleMngImp::Instance();
  const float u = ScaleOf(mng ? mng->GetUScaleTable() : nullptr, p.m_nTexSet);
  const float v = ScaleOf(mng ? mng->GetVScaleTable() : nullptr, p.m_nTexSet);
  p.m_vUvRect[0] = {0.0f, 0.0f, 1.0f, 1.0f};
  p.m_vUvRect[1] = {0.0f, u, 1.0f, 1.0f};
  p.m_vUvRect[2] = {v, 0.0f, 1.0f, 1.0f};
  p.m_vUvRect[3] = {v, u, 1.0f, 1.0f};
  FlagWork w{};
  // The table is 0 at entry 0 and practically 0 at entry 15, which pins the line at both ends;
  // entry 5 is about 0.87.
  for (int32_t j = 0; j < 16; ++j) w.sine[j] = std::sin(float(j) * kPi / 15.0f);
  Store(p, w);
  p.m_nPhase = 1;
}

void FirstFrame(CTParticleBase& p) {
  const float length = Distance(p.m_vPosition, p.m_vOffset);
  // Clearing all flags also takes PF_ALIVE away, so an overlong line ends here before it gets a
  // buffer.
  if (length > 5000.0f) {
    p.m_nFlags = 0;
    return;
  }
  p.m_nFlags |= 0x11A;
  // Along the line the texture repeats every 500 units; across it runs over
  // the flags' height.
  if (!p.m_pBuffer) p.m_pBuffer = new uint8_t[kRecords * sizeof(VtgVector)];
  VtgVector records[kRecords];
  const float across = p.m_vUvRect[1].y;
  // n / 2 is a whole-number division, so both vertices of a pair share the coordinate along the
  // line.
  for (int32_t n = 0; n < kRecords; ++n)
    records[n] = {float(n / 2) * length * 0.002f, (n & 1) ? across : 0.0f, 1.0f, 1.0f};
  std::memcpy(p.m_pBuffer, records, sizeof records);
  p.m_vRotation.w = length * 0.1f + 32.0f;
  p.m_nPhase = 2;
}

// Only the visible bit goes, so later frames can show the line again.
void Hide(CTParticleBase& p) { p.m_nFlags &= ~uint32_t(PF_VISIBLE); }

void LaterFrame(CTParticleBase& p) {
  CMParticleWorld* world = GetParticleWorld();
  const VtgVector& a = p.m_vPosition;
  const VtgVector& b = p.m_vOffset;
  if (const VtgVector* player = world->PlayerPosition()) {
    if (a.y > player->y + 10.0f && b.y > player->y + 10.0f) return Hide(p);
  }
  int32_t ax, ay, bx, by;
  float ad, bd;
  if (!world->WorldToScreen(a, &ax, &ay, &ad) || !world->WorldToScreen(b, &bx, &by, &bd)) return Hide(p);
  // Hidden only when both ends lie off the same side. Ends at x -400 and 400 keep the line, since
  // it may cross the screen.
  if ((ad < 0.0f && bd < 0.0f) || (ax < -360 && bx < -360) || (ax > 360 && bx > 360) || (ay < -272 && by < -272) ||
      (ay > 272 && by > 272))
    return Hide(p);
  // The waves advance only past the tests above, so they stand still while one of those hides the
  // line.
  FlagWork w = Work(p);
  w.c = WrapAngle(w.c + 0.014f);
  w.a = WrapAngle(w.a + 2.0f * (GetRandomFloat(0.06f) + 0.05f));
  w.b = WrapAngle(w.b + 2.0f * (GetRandomFloat(0.05f) + 0.23f));
  Store(p, w);
  const CMParticleMngImp* mng = CMParticleMngImp::Instance();
  const VtgVector* eye = mng ? mng->GetEyePosition() : nullptr;
  const VtgVector origin{0.0f, 0.0f, 0.0f, 1.0f};
  const float da = Distance(a, eye ? *eye : origin), db = Distance(b, eye ? *eye : origin);
  // The nearer end decides, so a long line stays while either end is close.
  const float d = da < db ? da : db;
  if (d < 400.0f) {
    p.m_nFlags |= PF_VISIBLE;
    p.m_vColor.w = 0.9f;
    return;
  }
  // Meets the near value without a jump: 0.9 at distance 400, 0.45 at 425 and 0 at 450.
  const float alpha = (50.0f - (d - 400.0f)) * 0.018f;
  if (alpha <= 0.0f) return Hide(p);
  p.m_nFlags |= PF_VISIBLE;
  p.m_vColor.w = alpha;
}

}  // namespace

void etpa_flagline(CTParticleBase& p) {
  switch (p.m_nPhase) {
    case 0:
      Init(p);
      break;
    case 1:
      FirstFrame(p);
      break;
    case 2:
      LaterFrame(p);
      break;
    default:
      break;
  }
}

// Pairs run from m_vOffset to m_vPosition, the top edge in even entries and the low edge in odd
// ones.
void BuildFlagLineStrip(const CTParticleBase& p, VtgVector out[32]) {
  const FlagWork work = Work(p);
  const VtgVector& from = p.m_vOffset;
  const VtgVector delta{p.m_vPosition.x - from.x, p.m_vPosition.y - from.y, p.m_vPosition.z - from.z, 0.0f};
  // A quarter turn from the line's heading in the XZ plane: a line along +x sways along z.
  const float theta = WrapAngle(std::atan2(delta.z, delta.x) + kPi / 2.0f);
  const float acrossX = std::cos(theta), acrossZ = std::sin(theta);
  // Swings between 0.15 and 0.75 as the slow angle c turns.
  const float width = (std::sin(work.c) + 1.5f) * 0.3f;
  // Local copies step along the strip, so building it leaves the stored angles untouched.
  float a = work.a, b = work.b;
  for (int32_t j = 0; j < 16; ++j) {
    a = WrapAngle(a + 0.13f);
    b = WrapAngle(b + 1.53f);
    const float k = float(j) / 15.0f;
    const float sag = work.sine[j] * p.m_vRotation.w / 64.0f;
    VtgVector top{from.x + delta.x * k, from.y + delta.y * k + 12.0f * sag, from.z + delta.z * k, 1.0f};
    // Scaled by the sag, so the top edge does not sway at the ends.
    const float e = std::sin(a) * 3.0f * sag * width;
    top.x += e * acrossX;
    top.z += e * acrossZ;
    // The second term does not depend on the sag, so the low edge flutters even at the ends.
    const float f = std::sin(a) * 1.5f * sag + std::sin(b) * 0.3f;
    VtgVector low{top.x + f * width * acrossX, 0.0f, top.z + f * width * acrossZ, 1.0f};
    // The low edge hangs 5 units from the top and draws in as it swings: f = 2 and width 0.5 leave
    // 4.5.
    low.y = float(double(top.y) + 5.0 - std::fabs(0.5 * double(f)) * double(width));
    out[2 * j] = top;
    out[2 * j + 1] = low;
  }
}

void etpa_flaglinedraw(CTParticleBase& p) {
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  uint32_t* cursor = ParticleDrawCursor();
  if (!cursor || !p.m_pBuffer) return;
  VtgVector strip[32];
  BuildFlagLineStrip(p, strip);
  const VtgVector middle{(p.m_vPosition.x + p.m_vOffset.x) * 0.5f, (p.m_vPosition.y + p.m_vOffset.y) * 0.5f,
                         (p.m_vPosition.z + p.m_vOffset.z) * 0.5f, 1.0f};
  const float depth = mng->GetCamera() ? VtgCamera__GetDepth(mng->GetCamera(), &middle) : 0.0f;
  // The line sorts on its own depth, under a description of its own.
  mng->BindTexturePageEx(p.m_nTexSet, depth);
  // The bind can fail to open a segment, so the cursor word is tested again.
  if (!*cursor) return;
  uint32_t* w = guest::FromGuest<uint32_t>(*cursor);
  // The bind above began a new segment under another description, so the camera state is emitted
  // again.
  w = VtgCamera__EmitState(w, mng->GetRenderPacket());
  if (VtgStateBlock* block = mng->GetStateBlock()) w = VtgStateBlock__EmitTexture(w, block, p.m_nTexSet);
  *w++ = 0xDBFF0007;
  VtgVector records[kRecords];
  std::memcpy(records, p.m_pBuffer, sizeof records);
  const VtgColor colour{p.m_vColor.x, p.m_vColor.y, p.m_vColor.z, p.m_vColor.w};
  w = VtgPrim__DrawStrip3DFlat(w, VtgMath__GetIdentityMatrix(), kRecords, records, &colour, strip, nullptr);
  *cursor = VtgGe__Addr(w);
}
