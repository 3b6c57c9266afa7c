// What the menu's benchmarks and fixtures share over the menu's world: the
// pad held for a frame, the screens a menu run starts from, one frame, and
// a group opened.
#pragma once

#include <cstdint>

#include "iface/CMParticleMng.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuState.h"
#include "tests/common/RecordingParticleMng.h"
#include "tests/menu/MenuWorld.h"
#include "ui/CMWindowMng.h"
#include "vtg/VtgRenderQueue.h"

namespace menutest {

// The pad reads these game buttons held for one frame.
inline void HoldPad(uint16_t held) {
  const input::ControllerSample s = {HostButtons(held), input::kStickCentre, input::kStickCentre};
  input::SetScript(&s, 1);
  GetPadMng()->Update();
}

// From the reset menu state: a window manager of the kind and the recording
// sprite manager over the menu's pictures.
inline void OpenMenuScreens(int windows = CMWindowMng::kPlain) {
  TheWorld();
  ResetMenuState();
  CMWindowMng::Create(windows);
  BindRecordingParticleMng(nullptr);
  CMParticleMng::Create(TheWorld().names, kPictureCount, nullptr, nullptr, nullptr, 0);
}

// Back to the reset menu state, without the sprite and window managers.
inline void CloseMenuScreens() {
  ResetMenuState();
  CMParticleMng::Destroy();
  BindParticleMng(nullptr, nullptr);
  CMWindowMng::Destroy();
}

// The menu's screens for as long as it lives.
struct MenuScreens {
  explicit MenuScreens(int windows = CMWindowMng::kPlain) { OpenMenuScreens(windows); }
  ~MenuScreens() { CloseMenuScreens(); }
  MenuScreens(const MenuScreens&) = delete;
  MenuScreens& operator=(const MenuScreens&) = delete;
};

// One menu frame: the manager's Update, then Draw of both layers into a packet.
inline void MenuFrame(VtgContext* ctx) {
  VtgContext__BeginFrame(ctx);
  VtgPacket* packet = VtgPacket__Create(ctx, 0.0f);
  CMMenuMng::Update();
  CMMenuMng::Draw(packet, 0);
  CMMenuMng::Draw(packet, 1);
  VtgContext__EndFrame(ctx);
}

// Opens the group and runs `frames` frames with the pad let go, for its
// fades to land.
inline void OpenGroup(VtgContext* ctx, int32_t group, int frames) {
  CMMenuMng::RequestGroup(group);
  for (int i = 0; i < frames; ++i) {
    HoldPad(0);
    MenuFrame(ctx);
  }
}

}  // namespace menutest
