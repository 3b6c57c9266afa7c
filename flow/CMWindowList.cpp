/*
 * Draws a list's windows, in list order, into one new packet between the window manager's
 * BeginDraw and EndDraw calls.
 */
#include "flow/CMWindowList.h"

#include "ui/CMWindowMng.h"
#include "vtg/VtgRenderQueue.h"

VtgPacket* CMWindowList::DrawInPacket(VtgContext* context) {
  VtgPacket* packet = context ? VtgPacket__Create(context, 0.0f) : nullptr;
  if (!packet) return nullptr;
  CMWindowMng* wm = GetWindowMng();
  if (wm) wm->BeginDraw(packet);
  ForEach([packet](CMWindow* w) { w->Draw(packet); });
  if (wm) wm->EndDraw(packet);
  return packet;
}
