// The HUD and the menus' decorative "waku" frame as the event script shows
// and hides them. The menu subsystem implements them and binds them; while
// nothing is bound there is no HUD and a frame is never made.
#pragma once

#include <cstdint>

class CMHud {
 public:
  virtual ~CMHud() = default;
  // The HUD holds a player status (it has been built for the field).
  virtual bool IsBuilt() = 0;
  // target 0 quick items, 1 chains, 2 gauges, 4 all three; mode 1 shown,
  // 2 hidden.
  virtual void SetMode(int32_t target, int32_t mode) = 0;
  // What the field asks of the HUD it makes: build it over the player's
  // status once the player stands, and step it.
  virtual void Build() = 0;
  virtual void Update() = 0;

  // The field's HUD through the factory the start-up binds: Create makes and
  // publishes one unless one is published (null while no factory is bound);
  // Destroy deletes the one Create made.
  static CMHud* Create();
  static void Destroy();
};
CMHud* GetHud();  // null while none is bound
void SetHud(CMHud* hud);
using CMHudFactory = CMHud* (*)();
void BindHudFactory(CMHudFactory factory);

// The nine-piece frame; deleting it releases its sprites.
class CMWindowFrame {
 public:
  virtual ~CMWindowFrame() = default;
  virtual void Layout(float x, float y, float width, float height) = 0;
  virtual void Show(bool on) = 0;
};
using CMWakuFrameFactory = CMWindowFrame* (*)(int32_t priority);
void BindWakuFrame(CMWakuFrameFactory factory);
// Null while no factory is bound.
CMWindowFrame* CreateWakuFrame(int32_t priority);
