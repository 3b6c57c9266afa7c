// The in-game HUD over the field: the quick-item and chain windows at the
// top, the gauge cluster at the bottom left, the versus captions and the
// question box (page 42). Free functions over one static state, stepped once
// per logic step; everything is 2D sprites and text widgets under the plain
// root node.
#pragma once

#include <cstdint>

#include "iface/CMHud.h"

struct CMSprite2D;
class CMWindow;
class CMWindowText;
class CTCharStatus;

// What the HUD reads of the field, the player and the match; the defaults
// read the running field and the game state, tests bind their own.
struct CMHudWorld {
  CTCharStatus* (*playerStatus)() = nullptr;
  bool (*hasPlayerObject)() = nullptr;
  bool (*playerInputLocked)() = nullptr;
  bool (*battleMap)() = nullptr;  // the map data's versus flag
  // HP of the field's first (0) or second (1) player object, -1 without one.
  int32_t (*playerHp)(int32_t which) = nullptr;
  int32_t (*playMode)() = nullptr;
  // The match clock minus the phase mark.
  int32_t (*matchElapsed)() = nullptr;
  const uint8_t* (*versusProfile)() = nullptr;
  void (*showTelop)(int32_t kind, int32_t frames) = nullptr;
};
// Null hooks keep the defaults.
void BindHudWorld(const CMHudWorld& world);
const CMHudWorld& HudWorld();

// The head the four HUD records share; the sprites go back to the particle
// manager's pool, the texts go with the HUD root.
struct CMHudElement {
  CMHudElement() = default;
  virtual ~CMHudElement();
  CMHudElement(const CMHudElement&) = delete;
  CMHudElement& operator=(const CMHudElement&) = delete;
  void Alloc(int32_t spriteCount, int32_t textCount);
  // The sprite or text i, null when absent.
  CMSprite2D* S(int32_t i) const { return sprites && i >= 0 && i < spriteCount ? sprites[i] : nullptr; }
  CMWindowText* T(int32_t i) const { return texts && i >= 0 && i < textCount ? texts[i] : nullptr; }
  void SetMode(int32_t m);

  CMSprite2D** sprites = nullptr;
  int32_t spriteCount = 0;
  CMWindowText** texts = nullptr;
  int32_t textCount = 0;
  int32_t state = 0;
  int32_t x = 0, y = 0, depth = 0;
  int32_t rowX = 0, rowY = 0;
  uint32_t stamp = 0;
  int32_t mode = 0;
};

class CMHudWindow final : public CMHudElement {
 public:
  enum : int32_t { kHidden = 1000, kSlideIn = 1001, kIdle = 100, kDropDown = 101, kOpen = 0, kScroll = 1,
                   kFold = 99, kSlideOut = 999 };
  static constexpr int32_t kQuickSprites = 17, kChainSprites = 18;
  void BuildQuickItems();
  void BuildChains();
  int32_t CountQuickItems();
  int32_t CountChains();
  void SelectValidQuickSlot();
  void ShowQuickItems(int32_t n);
  void ShowChains(int32_t n);
  void UpdateQuickItems();
  void UpdateChains();
  void RefreshChainIcon();
  int32_t Rows() const;

  bool chain = false;
  int32_t current = 0;
  int32_t count = 0;
  int32_t presses = 0;
  uint8_t pressed = 0;
  int32_t frameMid = 0, rowMid = 0;

 private:
  void Build(bool chains);
  void Show(int32_t n);
  int32_t Count();
  void Update();
  void Input();
  void StateStep();
  void VersusTime();
  bool NextListable();
  void Flash();
  bool FlashRuns() const;
  void FlashStep();
  void MoveRows(int32_t step, int32_t sign);
  void MoveSlide(float dy);
  void ShowRows(bool on);
  void RowsDepth(float d);
  void HideAndShift();
};

class CMHudGauges final : public CMHudElement {
 public:
  static constexpr int32_t kSprites = 44;
  void Build();
  void Update();
  void SetMode(int32_t m);
  int32_t GetMode() const { return requestedMode; }

  int32_t shownMaxHp = 0;
  int32_t shownHp = 0;
  int32_t shownSpirit = 0;
  int32_t requestedMode = 0;
  int32_t barB = -1;  // bar length the frame was last laid out for
};

class CMHudCaptions final : public CMHudElement {
 public:
  void Update();
};

// Writes three u16 points (centre, first corner, second corner) of a wedge
// of the spirit triangle (kinds 0, 1) or the school pentagon (2, 3); returns
// the fill fraction.
float ComputeGaugeWedge(uint16_t* points, int32_t kind, int32_t sector, int32_t percent);
// The HP bar's length scale of a level; levels outside 1..20 take the
// nearest end.
float HudHpScale(int32_t level);

namespace hud {

void Create();
void Build();
void Build(CTCharStatus* status);  // the given status instead of the player's
bool IsBuilt();
void Update();
void SetMode(int32_t target, int32_t mode);
int32_t GetMode(int32_t target);
void Destroy();
void SetDisplayRequest(int32_t request);

struct State {
  CMWindow* root = nullptr;
  CMHudWindow* quickItems = nullptr;
  CMHudWindow* chains = nullptr;
  CMHudGauges* gauges = nullptr;
  CMHudCaptions* captions = nullptr;
  CTCharStatus* playerStatus = nullptr;
  uint32_t frameCount = 0;
  int32_t displayRequest = 0;
  bool eastAsian = false;
};
State& GetState();

// pulse = p * 0.999 / 16 with p the frame count mod 32 folded to 0..16.
float Pulse(uint32_t frame);

}  // namespace hud

// Binds the HUD factory, field play's request hook, the status rules' mode
// query and the save code's question box to the HUD.
CMHud* MakeMenuHud();
