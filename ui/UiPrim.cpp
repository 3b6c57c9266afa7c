// The toolkit's draw segments.
#include "ui/UiPrim.h"

#include "platform/GuestMemory.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgRenderQueue.h"

// Turns the packet's post segment into a plain pointer and back: the caller writes words from
// BeginPost's pointer and gives EndPost the one just past the last word.
uint32_t* UiPrim__BeginPost(VtgPacket* packet) {
  return packet ? guest::FromGuest<uint32_t>(VtgPacket__BeginPostSegment(packet)) : nullptr;
}

void UiPrim__EndPost(VtgPacket* packet, uint32_t* end) { VtgPacket__EndPostSegment(packet, VtgGe__Addr(end)); }

void UiPrim__DepthTestOff(VtgPacket* packet) {
  constexpr uint32_t kGeDepthTestOff = 0x23000000;
  if (uint32_t* w = UiPrim__BeginPost(packet)) {
    *w++ = kGeDepthTestOff;
    UiPrim__EndPost(packet, w);
  }
}
