// The 2D draw: screen sprites sorted by depth, and the texture-page binding
// the draws share.
#include <cmath>
#include <cstring>

#include "graphics/CMPictureList.h"
#include "graphics/CMTexNameList.h"
#include "math/DrawHelpers.h"
#include "particles/CMParticleMngImp.h"
#include "particles/ParticleBlend.h"
#include "particles/ParticleLog.h"
#include "particles/ParticleWorld.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"
#include "vtg/VtgTexCache.h"

namespace {

constexpr int32_t kMaxSprites = 512;

VtgVector Rotate2D(float x, float y, float angle, float scale) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {(x * c - y * s) * scale, (x * s + y * c) * scale, 0.0f, 0.0f};
}

VtgVector Moved(const VtgVector& v, const VtgVector& by) { return {v.x + by.x, v.y + by.y, by.z, 0.0f}; }

uint16_t Word(const uint8_t* at, int32_t i) {
  uint16_t v;
  std::memcpy(&v, at + 2 * i, sizeof v);
  return v;
}

}  // namespace

void CMParticleMngImp::BindTexturePage(int32_t id) {
  CursorIn();
  BindPage(id);
  CursorOut();
}

void CMParticleMngImp::BindPage(int32_t id) {
  VtgPacket* packet = packet_;
  if (!packet || !desc_ || !write_) return;
  const uint32_t page = names_ && id >= 0 && id < nameCount_ ? names_[id].word : 0;
  currentPage_ = page < uint32_t(kPages) ? int32_t(page) : 0;
  ++rebinds_;
  if (in3D_) write_ = VtgPrim__End3D(write_);
  VtgPacket__EndSortedSegment(packet, VtgGe__Addr(write_));
  desc_->slotIds = table_[currentPage_];
  block_ = VtgPacket__GetStateBlock(packet, desc_);
  VtgPacket__SetState(packet, block_);
  write_ = guest::FromGuest<uint32_t>(VtgPacket__BeginSortedSegment(packet, 0.0f));
  if (!write_) return;
  write_ = VtgRenderState__EmitBlendPreset(write_, ParticleBlendPreset(blend_));
  if (in3D_) write_ = VtgPrim__Begin3D(write_, packet, 1);
}

void CMParticleMngImp::BindTexturePageEx(int32_t id, float depth) {
  // Its own description, so the draw's own keeps words 4 and 5 at 0.
  static VtgStateDesc ex{};
  CursorIn();
  BindPageEx(id, depth, &ex);
  CursorOut();
}

void CMParticleMngImp::BindPageEx(int32_t id, float depth, VtgStateDesc* ex) {
  VtgPacket* packet = packet_;
  if (!packet || !desc_ || !write_) return;
  const uint32_t page = names_ && id >= 0 && id < nameCount_ ? names_[id].word : 0;
  currentPage_ = page < uint32_t(kPages) ? int32_t(page) : 0;
  ++rebinds_;
  VtgPacket__EndSortedSegment(packet, VtgGe__Addr(write_));
  *ex = VtgStateDesc{2000.0f, table_[currentPage_], desc_->count, 0, 1, 2};
  block_ = VtgPacket__GetStateBlock(packet, ex);
  VtgPacket__SetState(packet, block_);
  write_ = guest::FromGuest<uint32_t>(VtgPacket__BeginSortedSegment(packet, depth));
  if (!write_) return;
  write_ = VtgRenderState__EmitBlendPreset(write_, ParticleBlendPreset(blend_));
  *write_++ = 0xE7000001;
  *write_++ = 0x1D000000;
}

bool CMParticleMngImp::HasPicture(int32_t id) const {
  const uint32_t index = currentPage_ >= 0 ? table_[currentPage_][id] : 0;
  if (index >= CMPictureList::GetTextureCount()) return false;
  const VtgTextureEntry* entry = CMPictureList::GetTexture(index);
  const VtgTexture* texture = entry ? entry->texture.get() : nullptr;
  // Pictures not uploaded carry no image address.
  return texture && (texture->state == 1 || texture->state == 3);
}

bool CMParticleMngImp::SelectTexture(int32_t id) {
  CursorIn();
  bool emitted = false;
  if (id >= 0 && id < kTextureIds && write_) {
    const uint32_t page = names_ && id < nameCount_ ? names_[id].word : 0;
    if (!GetParticleWorld()->HasField() || int32_t(page) != currentPage_) BindPage(id);
    if (write_ && block_ && uint32_t(id) < desc_->count && HasPicture(id)) {
      write_ = VtgStateBlock__EmitTexture(write_, block_, uint32_t(id));
      emitted = true;
    }
  }
  CursorOut();
  return emitted;
}

void CMParticleMngImp::Draw2D(VtgPacket* packet, int32_t group) {
  if (!packet) return;
  VtgStateDesc desc{1.95f, table_[0], uint32_t(nameCount_ < kTextureIds ? nameCount_ : kTextureIds), 0, 0, 0};
  desc_ = &desc;
  packet_ = packet;
  currentPage_ = 0;
  blend_ = 0;
  rebinds_ = 0;
  block_ = VtgPacket__GetStateBlock(packet, &desc);
  VtgPacket__SetState(packet, block_);
  write_ = guest::FromGuest<uint32_t>(VtgPacket__BeginSortedSegment(packet, 0.0f));
  if (!write_) {
    desc_ = nullptr;
    DrawScreenSprites(packet, group);
    return;
  }
  write_ = VtgCamera__EmitState(write_, packet);
  *write_++ = 0x23000000;  // depth test off
  *write_++ = 0xE7000001;

  CTParticleBase* sprites[kMaxSprites];
  KeyPair pairs[kMaxSprites];
  int32_t n = 0;
  for (ParticleNode* node = list2D_.Begin(); node != list2D_.End(); node = node->next) {
    CTParticleBase* p = node->particle;
    if ((p->m_nFlags & (PF_ALIVE | PF_VISIBLE)) != (PF_ALIVE | PF_VISIBLE) || p->m_nSortGroup != group) continue;
    if (n == kMaxSprites) {
      ParticleLog("2D sprites past the 512th of group %d not drawn", group);
      break;
    }
    sprites[n] = p;
    pairs[n] = {uint32_t(n), p->m_vPosition.z};
    ++n;
  }
  SortByKeyDescending(pairs, n);
  write_ = VtgRenderState__EmitBlendPreset(write_, 16);
  for (int32_t i = 0; i < n && write_; ++i) DrawSprite(sprites[pairs[i].item]);
  if (write_) {
    *write_++ = 0x23000001;
    *write_++ = 0xE7000000;
    VtgPacket__EndSortedSegment(packet, VtgGe__Addr(write_));
  }
  write_ = nullptr;
  desc_ = nullptr;
  block_ = nullptr;
  DrawScreenSprites(packet, group);
}

void CMParticleMngImp::DrawSprite(CTParticleBase* p) {
  const uint32_t flags = p->m_nFlags;
  const bool textured = !(flags & PF_UNTEXTURED);
  // A picture that is not loaded would be read from wherever the last one was.
  if (textured && !SelectTexture(p->m_nTexSet)) return;
  if (!write_) return;
  if ((flags & PF_BLEND_MASK) != blend_) {
    blend_ = flags & PF_BLEND_MASK;
    write_ = VtgRenderState__EmitBlendPreset(write_, ParticleBlendPreset(blend_));
  }
  *write_++ = (flags & PF_POINTFILTER) ? 0xC6000000 : 0xC6000101;
  VtgColor colour{p->m_vColor.x, p->m_vColor.y, p->m_vColor.z, p->m_vColor.w};
  const float w = p->m_nTexWidth, h = p->m_nTexHeight;
  const VtgVector at{p->m_vPosition.x, p->m_vPosition.y, p->m_vPosition.z, 0.0f};
  const float angle = p->m_vRotation.x, scale = p->m_vScale.x;

  if (!textured) {
    colour.r *= 0.5f, colour.g *= 0.5f, colour.b *= 0.5f;
    if (flags & PF_TRIANGLE) {
      const float cx[4] = {0.0f, w, w, 0.0f}, cy[4] = {0.0f, 0.0f, h, h};
      VtgVector c[3];
      for (int32_t k = 0; k < 3; ++k) {
        const int32_t j = Word(p->m_aWork, k) & 3;
        c[k] = Moved(Rotate2D(cx[j], cy[j], angle, scale), at);
      }
      write_ = VtgPrim__DrawTriangle(write_, &c[0], &c[1], &c[2], &colour);
    } else if (flags & PF_SUBRECT) {
      const float cx[4] = {0.0f, w, w + 1.0f, 0.0f}, cy[4] = {0.0f, 0.0f, h + 1.0f, h};
      VtgVector c[4];
      for (int32_t k = 0; k < 4; ++k) c[k] = Moved(Rotate2D(cx[k], cy[k], angle, scale), at);
      for (int32_t k = 0; k < 4; ++k) write_ = VtgPrim__DrawLine(write_, &c[k], &c[(k + 1) & 3], &colour);
    } else {
      const VtgVector b{at.x + w, at.y + h, at.z, 0.0f};
      write_ = VtgPrim__DrawRect(write_, &at, &b, &colour);
    }
    return;
  }

  if (flags & PF_TRIANGLE) {
    const float x0 = Word(p->m_aWork, 0), y0 = Word(p->m_aWork, 1), x1 = Word(p->m_aWork, 2),
                y1 = Word(p->m_aWork, 3), x2 = Word(p->m_aWork, 4), y2 = Word(p->m_aWork, 5);
    VtgVector v[3] = {{0.0f, 0.0f, 0.0f, 0.0f}, {x1 - x0, y1 - y0, 0.0f, 0.0f}, {x2 - x0, y2 - y0, 0.0f, 0.0f}};
    VtgVector uv[3] = {{x0 + 1.0f, y0 + 1.0f, 0.0f, 0.0f},
                       {x1 + 1.0f, y1 + 1.0f, 0.0f, 0.0f},
                       {x2 + 1.0f, y2 + 1.0f, 0.0f, 0.0f}};
    // The scale sweeps the third corner from the second toward its own place.
    if (scale != 1.0f) {
      v[2] = {v[1].x + (v[2].x - v[1].x) * scale, v[1].y + (v[2].y - v[1].y) * scale, 0.0f, 0.0f};
      uv[2] = {uv[1].x + (uv[2].x - uv[1].x) * scale, uv[1].y + (uv[2].y - uv[1].y) * scale, 0.0f, 0.0f};
    }
    for (VtgVector& c : v) c = {c.x + at.x + 0.5f, c.y + at.y + 0.5f, at.z, 0.0f};
    write_ = VtgPrim__DrawTexturedTriangle(write_, v, uv, &colour);
    return;
  }

  VtgVector uv[4];
  if (flags & PF_SUBRECT) {
    const uint8_t* r = p->m_pExtra ? static_cast<const uint8_t*>(p->m_pExtra) : p->m_aWork;
    const float x0 = Word(r, 0), y0 = Word(r, 1), x1 = Word(r, 2) + 1.0f, y1 = Word(r, 3) + 1.0f;
    uv[0] = {x0, y0, 0, 0}, uv[1] = {x1, y0, 0, 0}, uv[2] = {x1, y1, 0, 0}, uv[3] = {x0, y1, 0, 0};
  } else {
    uv[0] = {0, 0, 0, 0}, uv[1] = {w, 0, 0, 0}, uv[2] = {w, h, 0, 0}, uv[3] = {0, h, 0, 0};
  }
  // The position is the top-left corner; turning and scaling act about the centre.
  const float hw = std::floor(w * 0.5f), hh = std::floor(h * 0.5f);
  const float left = -hw + 1.0f, right = std::ceil(w * 0.5f) + 1.0f;
  const float top = -hh + 1.0f, bottom = std::ceil(h * 0.5f) + 1.0f;
  const VtgVector centre{std::trunc(at.x + hw), std::trunc(at.y + hh), at.z, 0.0f};
  const float cx[4] = {left, right, right, left}, cy[4] = {top, top, bottom, bottom};
  VtgVector c[4];
  for (int32_t k = 0; k < 4; ++k) c[k] = Moved(Rotate2D(cx[k], cy[k], angle, scale), centre);
  if (angle == 0.0f) {
    write_ = VtgPrim__DrawTexturedRect(write_, &c[0], &c[2], &uv[0], &uv[2], &colour);
  } else {
    const VtgVector t0[3] = {c[0], c[1], c[2]}, u0[3] = {uv[0], uv[1], uv[2]};
    const VtgVector t1[3] = {c[0], c[2], c[3]}, u1[3] = {uv[0], uv[2], uv[3]};
    write_ = VtgPrim__DrawTexturedTriangle(write_, t0, u0, &colour);
    write_ = VtgPrim__DrawTexturedTriangle(write_, t1, u1, &colour);
  }
}
