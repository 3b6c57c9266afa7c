// The toolkit's draw segments: everything windows draw goes into a segment
// after the packet's sorted segments, written through a plain pointer.
#pragma once

#include <cstdint>

struct VtgPacket;

// Null without a packet: nothing is drawn.
uint32_t* UiPrim__BeginPost(VtgPacket* packet);
void UiPrim__EndPost(VtgPacket* packet, uint32_t* end);
// A post segment turning the depth test off, so that what is drawn after it
// stands over what was drawn before.
void UiPrim__DepthTestOff(VtgPacket* packet);
