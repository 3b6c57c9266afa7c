// The 2D draw: screen sprites sorted by depth, and the texture-page binding
// the draws share.
#include <cmath>
#include <cstring>

#include "graphics/CMPictureList.h"
#include "graphics/CMSpriteDraw.h"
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

// Sizes the two arrays that Draw2D keeps on its stack.
constexpr int32_t kMaxSprites = 512;

}  // namespace

// BindPage works on write_, so the cursor calls bracket it for draws that write through the cursor
// word. Such a draw must read the cursor again afterwards, as the list may go on in a new segment.
void CMParticleMngImp::BindTexturePage(int32_t id) {
  CursorIn();
  BindPage(id);
  CursorOut();
}

void CMParticleMngImp::BindPage(int32_t id) {
  VtgPacket* packet = packet_;
  if (!packet || !desc_ || !write_) return;
  // An id outside the name list falls back to page 0, and so does a page number of kPages or more
  // on the next line.
  const uint32_t page = names_ && id >= 0 && id < nameCount_ ? names_[id].word : 0;
  currentPage_ = page < uint32_t(kPages) ? int32_t(page) : 0;
  ++rebinds_;
  // The 3D block is closed before the segment that holds it ends, and opened again in the new
  // segment below.
  if (in3D_) write_ = VtgPrim__End3D(write_);
  VtgPacket__EndSortedSegment(packet, VtgGe__Addr(write_));
  // The description takes the new page's slots first, because the state block is then requested
  // from it.
  desc_->slotIds = table_[currentPage_];
  block_ = VtgPacket__GetStateBlock(packet, desc_);
  VtgPacket__SetState(packet, block_);
  write_ = guest::FromGuest<uint32_t>(VtgPacket__BeginSortedSegment(packet, 0.0f));
  if (!write_) return;
  // The new segment starts with the current preset, so blend_ still matches what the list is set
  // to.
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

// Unlike BindPage this leaves the 3D block alone, so it must run outside a Begin3D and End3D pair.
// desc_ keeps pointing at the draw's own description, from which only the slot count is taken.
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
  // The id is not checked here, so the caller must hold it within the page's table. Before a page
  // is bound, currentPage_ can be -1 and index 0 is looked up instead.
  const uint32_t index = currentPage_ >= 0 ? table_[currentPage_][id] : 0;
  if (index >= CMPictureList::GetTextureCount()) return false;
  const VtgTextureEntry* entry = CMPictureList::GetTexture(index);
  const VtgTexture* texture = entry ? entry->texture.get() : nullptr;
  // Pictures not uploaded carry no image address.
  return texture && (texture->state == 1 || texture->state == 3);
}

// True only when the texture was emitted. On false, write_ may still have moved into a new segment
// or become null, so a caller that goes on must test it.
bool CMParticleMngImp::SelectTexture(int32_t id) {
  CursorIn();
  bool emitted = false;
  if (id >= 0 && id < kTextureIds && write_) {
    const uint32_t page = names_ && id < nameCount_ ? names_[id].word : 0;
    // The page is bound before HasPicture runs, since that looks the id up in the current page's
    // table. Without a field the page is bound again on each call, even when it has not changed.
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
    // desc is a local, so desc_ must not keep its address past the return. The screen sprites are
    // drawn even when no segment opened.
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
    // Only index and depth are sorted, while the pointers stay put: depths 10, 30 and 20 draw
    // items 1, 2 and 0.
    pairs[n] = {uint32_t(n), p->m_vPosition.z};
    ++n;
  }
  SortByKeyDescending(pairs, n);
  // Preset 16 is what blend_ 0 maps to, so a first sprite without blend bits needs no change.
  write_ = VtgRenderState__EmitBlendPreset(write_, 16);
  for (int32_t i = 0; i < n && write_; ++i) DrawSprite(sprites[pairs[i].item]);
  // A rebind that failed has already ended the old segment, which leaves nothing to restore or
  // close.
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
  // Emitted only on a change, so a run of sprites with equal blend bits shares one preset.
  if ((flags & PF_BLEND_MASK) != blend_) {
    blend_ = flags & PF_BLEND_MASK;
    write_ = VtgRenderState__EmitBlendPreset(write_, ParticleBlendPreset(blend_));
  }
  CMSpriteShape shape;
  shape.x = p->m_vPosition.x, shape.y = p->m_vPosition.y, shape.depth = p->m_vPosition.z;
  shape.width = p->m_nTexWidth, shape.height = p->m_nTexHeight;
  shape.rotation = p->m_vRotation.x, shape.scale = p->m_vScale.x;
  shape.colour = {p->m_vColor.x, p->m_vColor.y, p->m_vColor.z, p->m_vColor.w};
  shape.flags = flags & (PF_POINTFILTER | PF_SUBRECT | PF_TRIANGLE | PF_UNTEXTURED);
  // Triangles keep their points in the work area; a rectangle's texels sit
  // in the extra record when it has one.
  const uint8_t* points = (flags & (PF_TRIANGLE | PF_SUBRECT)) == PF_SUBRECT && p->m_pExtra ? static_cast<const uint8_t*>(p->m_pExtra) : p->m_aWork;
  // With both flags set the triangle wins: its 12 bytes come from the work area even when an extra
  // record exists.
  std::memcpy(shape.points, points, (flags & PF_TRIANGLE) ? 12 : 8);
  write_ = DrawSpriteShape(write_, shape);
}
