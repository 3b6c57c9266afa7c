// The debug lines drawn through the 3D library, once a frame.
#include "math/MathUtil.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"

// Empties the queue into one segment of the packet, each line as a two-point strip. Nodes are
// deleted even when no segment was obtained and w is null, so a line is never carried over to the
// next call.
void CMDebugLineList::Draw(VtgPacket* packet) {
  if (!m_head) {
    m_count = 0;
    return;
  }
  m_count = 0;
  VtgPacket__SetState(packet, VtgPacket__GetDefaultState(packet));
  const guest::GuestAddr start = VtgPacket__BeginPostSegment(packet);
  uint32_t* w = guest::FromGuest<uint32_t>(start);
  if (w) w = VtgCamera__EmitState(w, packet);
  while (m_head) {
    CMDebugLine* line = m_head;
    m_head = line->next;
    const uint32_t c = line->colour;
    // The colour is unpacked from the low byte up: 0x80FF0000 gives 0, 0, 1.0 and about 0.5.
    const VtgColor colour{float(c & 0xFF) / 255.0f, float(c >> 8 & 0xFF) / 255.0f, float(c >> 16 & 0xFF) / 255.0f,
                          float(c >> 24) / 255.0f};
    const VtgVector points[2] = {line->from, line->to};
    if (w) w = VtgPrim__DrawLineStrip3D(w, 0, VtgMath__GetIdentityMatrix(), 2, &colour, points, nullptr);
    delete line;
  }
  m_tail = nullptr;
  if (w) VtgPacket__EndPostSegment(packet, guest::ToGuest(w));
}
