// The 3D draw: the world list's billboards and oriented quads in one pass, then
// the particles that draw themselves.
#include <cmath>
#include <cstring>

#include "graphics/CMTexNameList.h"
#include "math/MathUtil.h"
#include "particles/CMParticleMngImp.h"
#include "particles/ParticleBlend.h"
#include "particles/ParticleLog.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"

namespace {

constexpr int32_t kMaxDeferred = 512;
constexpr float kHalfPi = 1.5707963f;
// cos of the cone half-angle (about 45.6 degrees) outside which billboards are culled.
constexpr float kConeCos = 0.7f;

// Draws after ours expect texturing off and depth writes on, as the frame
// starts; left as the pass sets them, they sample a texture never bound.
uint32_t* RestoreState(uint32_t* w) {
  *w++ = 0x1E000000;
  *w++ = 0xE7000000;
  return w;
}

// The pass sits in bits 22 to 24, so flags of 0xC00000 belong to pass 3.
uint32_t PassOf(uint32_t flags) { return (flags >> 22) & 7; }

// The 3D draw's description outlives the call: state blocks point at it.
VtgStateDesc g_desc3D{};
// Filled from the start by each Draw3D, whose local count tells how many entries hold.
CTParticleBase* g_deferred[kMaxDeferred];

}  // namespace

// Compares the cosine between the view direction and the line to the particle, which needs
// viewDirection_ to be of unit length. Looking along (0, 0, 1), an offset of (10, 0, 10) gives
// 0.707 and stays, while (12, 0, 10) gives 0.64 and is culled.
bool CMParticleMngImp::IsCulled(const CTParticleBase& p) const {
  const VtgVector d{p.m_vPosition.x - eye_->x, p.m_vPosition.y - eye_->y, p.m_vPosition.z - eye_->z, 0.0f};
  // A particle exactly at the eye has no direction, and the division below would be by zero.
  if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return true;
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  const float along = (d.x * viewDirection_->x + d.y * viewDirection_->y + d.z * viewDirection_->z) / length;
  return along < kConeCos;
}

// Both segments of Draw3D start with this, so the custom draws begin from the same state as the
// billboards. Pass 3 is the one that emits fog.
uint32_t* CMParticleMngImp::WritePassState(uint32_t* w) {
  w = VtgCamera__EmitState(w, packet_);
  if (passWord_ == 3) {
    w = VtgFog__Emit(w, packet_);
    *w++ = 0x1F000001;
  } else {
    *w++ = 0x1F000000;
  }
  for (uint32_t word : {0x20000000u, 0x23000001u, 0xE7000001u, 0x1D000000u, 0x22000001u, 0xDBFF0007u, 0xE90000FFu,
                        0xC7000000u})
    *w++ = word;
  return w;
}

// False when the particle is not to be drawn: its picture is not loaded.
bool CMParticleMngImp::TextureAndBlend(CTParticleBase* p, bool uvRect) {
  const uint32_t flags = p->m_nFlags;
  const uint8_t texturing = (flags & PF_UNTEXTURED) ? 0 : 1;
  if (texturing) {
    // This covers both a picture that is not loaded and a rebind that lost the segment. Callers
    // tell them apart by testing write_: the first skips one particle, the second ends the pass.
    if (!SelectTexture(p->m_nTexSet) || !write_) return false;
    if (uvRect) write_ = VtgBillboard__SetUvRect(write_, &p->m_vUvRect[0]);
  }
  // Untextured ones would otherwise sample the last bound picture.
  if (texturing != texturing_) {
    texturing_ = texturing;
    *write_++ = 0x1E000000u | texturing;
  }
  // This comes after the texture because a rebind emits the preset of the old blend_; a change
  // must follow it.
  if ((flags & PF_BLEND_MASK) != blend_) {
    blend_ = flags & PF_BLEND_MASK;
    write_ = VtgRenderState__EmitBlendPreset(write_, ParticleBlendPreset(blend_));
  }
  *write_++ = (flags & PF_DOUBLECOLOR) ? 0xC9010100 : 0xC9000100;
  return true;
}

void CMParticleMngImp::DrawBillboard(CTParticleBase* p, const VtgMatrix& camera) {
  const uint32_t flags = p->m_nFlags;
  const VtgVector at{p->m_vPosition.x, p->m_vPosition.y, p->m_vPosition.z, 1.0f};
  const VtgColor colour{p->m_vColor.x, p->m_vColor.y, p->m_vColor.z, p->m_vColor.w};
  // Mode 16 is oriented by the particle's own matrix or quaternion and never looks at the camera
  // matrix.
  if (p->RenderMode() == 16) {
    if (!(flags & PF_SCREENSCALE)) {
      VtgMatrix basis;
      if (flags & PF_OWNBASIS) {
        // With PF_OWNBASIS the work area holds a whole matrix, used as it stands, so rotation and
        // scale have no say.
        std::memcpy(&basis, p->m_aWork, sizeof basis);
      } else {
        const VtgQuat q{p->m_vRotation.x, p->m_vRotation.y, p->m_vRotation.z, p->m_vRotation.w};
        VtgMatrix turn, scale;
        QuatToMatrixWithPos(&turn, &q, &at);
        MakeScaleMatrix(&scale, &p->m_vScale);
        VtgMath__MtxMul(&basis, &turn, &scale);
      }
      write_ = VtgBillboard__SetBasis(write_, basis.col);
    }
    write_ = VtgBillboard__Draw(write_, &at, &colour);
    return;
  }
  if (flags & PF_SCREENSCALE) {
    write_ = VtgBillboard__BeginScaled(write_, packet_, p->m_vScale.x, p->m_vScale.y);
  } else {
    // Facing the camera is the default; the two cases below replace it, and ground alignment wins
    // when both flags are set.
    VtgMatrix turn = camera;
    // The ground and target turns read the pooled particle's own vectors.
    CTParticle* pooled = p->IsPooled() ? static_cast<CTParticle*>(p) : nullptr;
    if (pooled && (flags & PF_GROUNDALIGNED)) {
      VtgMatrix look, flat;
      // The view direction takes the place of the up vector here and the emit velocity that of the
      // view, then a quarter turn about X is multiplied in.
      MakeLookAtMatrix(&look, nullptr, viewDirection_, &pooled->m_cEmitBlock.m_vEmitVelocity);
      VtgMath__MtxIdentity(&flat);
      VtgMath__MtxRotateX(&flat, &flat, kHalfPi);
      VtgMath__MtxMul(&turn, &look, &flat);
    } else if (pooled && (flags & PF_FACETARGET)) {
      const VtgVector t{pooled->m_vTargetPoint.x - at.x, pooled->m_vTargetPoint.y - at.y, pooled->m_vTargetPoint.z - at.z, 0.0f};
      const VtgVector up{0.0f, 1.0f, 0.0f, 0.0f};
      MakeLookAtMatrix(&turn, nullptr, &up, &t);
      const VtgVector& tilt = pooled->m_vTilt;
      // A zero tilt must skip both turns: atan2(0, t.z) is 0 for a positive t.z, and taking
      // kHalfPi off would still turn the quad by a quarter.
      if (tilt.x != 0.0f || tilt.y != 0.0f || tilt.z != 0.0f) {
        VtgMath__MtxRotateX(&turn, &turn, std::atan2(tilt.y, t.z) - kHalfPi);
        VtgMath__MtxRotateY(&turn, &turn, std::atan2(tilt.x, t.z) - kHalfPi);
      }
    }
    VtgMatrix scale, basis;
    MakeScaleMatrix(&scale, &p->m_vScale);
    // For billboards rotation x is a plain spin angle about Z, not part of a quaternion as in mode
    // 16.
    VtgMath__MtxRotateZ(&scale, &scale, p->m_vRotation.x);
    VtgMath__MtxMul(&basis, &turn, &scale);
    write_ = VtgBillboard__SetBasis(write_, basis.col);
  }
  write_ = VtgBillboard__Draw(write_, &at, &colour);
}

void CMParticleMngImp::Draw3D(VtgPacket* packet, int32_t pass) {
  if (!packet || list3D_.Count() == 0) return;
  passWord_ = uint32_t(pass);
  blend_ = 0;
  rebinds_ = 0;
  VtgMatrix camera;
  const VtgVector up{0.0f, 1.0f, 0.0f, 0.0f};
  // Built once per call and shared by the billboards that have no turn of their own.
  MakeLookAtMatrix(&camera, nullptr, &up, viewDirection_);
  VtgMatrix scratch;
  VtgMath__MtxIdentity(&scratch);
  // scratch is a local, so drawMatrix_ is cleared again before the return.
  drawMatrix_ = &scratch;
  g_desc3D = VtgStateDesc{3000.0f, table_[0], uint32_t(nameCount_ < kTextureIds ? nameCount_ : kTextureIds), 0, 0, 0};
  desc_ = &g_desc3D;
  // Page -1 matches no page in the table, so the first textured particle binds its page.
  currentPage_ = -1;
  packet_ = packet;
  block_ = VtgPacket__GetStateBlock(packet, desc_);
  VtgPacket__SetState(packet, block_);
  write_ = guest::FromGuest<uint32_t>(VtgPacket__BeginSortedSegment(packet, 0.0f));
  int32_t deferred = 0;
  bool dropped = false;
  // Keeps the list's order and reports an overflow once per call, however many particles are
  // dropped.
  auto defer = [&](CTParticleBase* p) {
    if (deferred < kMaxDeferred) {
      g_deferred[deferred++] = p;
    } else if (!dropped) {
      dropped = true;
      ParticleLog("custom draws past the 512th of pass %d not drawn", pass);
    }
  };
  if (write_) {
    write_ = WritePassState(write_);
    write_ = VtgPrim__Begin3D(write_, packet, 1);
    // While this is set, BindPage closes and reopens the 3D block around a page change.
    in3D_ = 1;
    texturing_ = 1;
    // The step is taken in the body, because Erase hands back the next node itself.
    for (ParticleNode* node = list3D_.Begin(); node != list3D_.End() && write_;) {
      CTParticleBase* p = node->particle;
      const uint32_t flags = p->m_nFlags;
      if ((flags & (PF_ALIVE | PF_VISIBLE)) != (PF_ALIVE | PF_VISIBLE) || PassOf(flags) != passWord_) {
        node = node->next;
        continue;
      }
      const uint32_t mode = p->RenderMode();
      // A particle whose mode has become 0 moves to the list that Draw2D walks and is not drawn
      // here.
      if (mode == 0) {
        node = list3D_.Erase(node);
        list2D_.PushBack(p);
        continue;
      }
      node = node->next;
      // PF_NOCULL skips the test and leaves PF_CULLED as it was; otherwise the flag is renewed on
      // each pass the particle belongs to.
      if (!(flags & PF_NOCULL)) {
        if (IsCulled(*p)) {
          p->m_nFlags |= PF_CULLED;
          continue;
        }
        p->m_nFlags &= ~uint32_t(PF_CULLED);
      }
      // Mode 24 has no billboard and is drawn by its own draw alone.
      if (mode == 24) {
        defer(p);
        continue;
      }
      if (!TextureAndBlend(p, true)) {
        if (!write_) break;
        continue;
      }
      DrawBillboard(p, camera);
      // Such a particle is drawn twice: its billboard now, its own draw after the whole list.
      if (flags & PF_CUSTOMDRAW) defer(p);
    }
    if (write_) {
      write_ = VtgPrim__End3D(write_);
      write_ = RestoreState(write_);
      VtgPacket__EndSortedSegment(packet, VtgGe__Addr(write_));
    }
  }
  // Cleared before the custom segment, which opens no 3D block for BindPage to close.
  in3D_ = 0;
  if (deferred > 0) {
    write_ = guest::FromGuest<uint32_t>(VtgPacket__BeginSortedSegment(packet, 0.0f));
    if (write_) {
      write_ = WritePassState(write_);
      texturing_ = 2;  // not known: the first custom draw says
      for (int32_t i = 0; i < deferred && write_; ++i) {
        CTParticleBase* p = g_deferred[i];
        // Draws that ran since the list was gathered can have changed the flags, so the pass is
        // tested again.
        if (PassOf(p->m_nFlags) != passWord_) continue;
        if (!TextureAndBlend(p, false)) {
          if (!write_) break;
          continue;
        }
        // The write position is handed over through cursor_ for the length of the draw and taken
        // back after it. A draw that leaves 0 there ends the loop.
        cursor_ = VtgGe__Addr(write_);
        inCustom_ = 1;
        p->Draw();
        inCustom_ = 0;
        texturing_ = 2;
        write_ = cursor_ ? guest::FromGuest<uint32_t>(cursor_) : nullptr;
      }
      if (write_) {
        write_ = RestoreState(write_);
        VtgPacket__EndSortedSegment(packet, VtgGe__Addr(write_));
      }
    }
  }
  write_ = nullptr;
  desc_ = nullptr;
  block_ = nullptr;
  drawMatrix_ = nullptr;
  passWord_ = 0;
}
