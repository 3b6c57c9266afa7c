// Process 9: the HUD and sprite placement test. Eight coloured points bounce
// inside the screen and can be pulled toward a cursor; a small editor adds,
// moves, turns, scales, re-layers, re-textures and deletes 2D sprites.
#pragma once

#include <cstdint>

#include "flow/CMBattleMenuRes.h"
#include "flow/CMProc.h"
#include "graphics/CMTexNameList.h"

class COMainProc : public CMProc {
 public:
  static CMProc* Factory();
};

struct CMTestPoint {
  float x, y, vx, vy;
};

// A 2D sprite of the bound list, as the editor sees it.
struct CMTestSprite {
  float x, y, depth, rotation, scale;
  int32_t texture;
  bool changed;
};

// The editor's commands, in the order of the button table.
enum CMSpriteCommand : int32_t {
  kCmdNone = 0,
  kCmdRotationL,
  kCmdRotationR,
  kCmdTexNoDown,
  kCmdTexNoUp,
  kCmdObjDel,
  kCmdTexSclDown,
  kCmdTexSclUp,
  kCmdZposDown,
  kCmdZposUp,
};

// One step of a test point: walls, motion, gravity (mode 0) and the pull
// toward the cursor.
void StepTestPoint(CMTestPoint& p, int32_t mode, uint16_t active, float cursorX, float cursorY);
// pressed OR (current AND 0xFFF0), plus the directions of the move vector
// (x to the left positive, y downward positive).
uint16_t ActiveWord(uint16_t pressed, uint16_t current, float moveX, float moveY);
CMSpriteCommand SpriteCommand(int32_t mode, uint16_t active, uint16_t pressed);
// The colour of point i, RGBA 0..1.
void TestPointColour(int32_t i, float rgba[4]);
// The icon table's names in order (117), for the HUD's sprites.
int32_t GetIconTexNameCount();
const char* GetIconTexName(int32_t i, char* buffer, int32_t size);

// START on the HUD mode word.
int32_t NextHudMode(int32_t mode);

class COMainProcImp final : public COMainProc {
 public:
  static constexpr int32_t kPoints = 8;
  static constexpr int32_t kMaxSprites = 64;

  COMainProcImp();
  ~COMainProcImp() override;
  void Init();
  uint32_t Exec() override;
  void Draw(VtgContext* context) override;
  void DrawDebug(VtgContext* context) override;
  void EndFrame() override {}

  const CMTestPoint* GetPoints() const { return points_; }
  CMTestPoint* GetPointsForTest() { return points_; }
  float GetCursorX() const { return cursorX_; }
  float GetCursorY() const { return cursorY_; }
  int32_t GetSelection() const { return selection_; }
  int32_t GetMode() const { return mode_; }
  int32_t GetSpriteCount() const { return spriteCount_; }
  const CMTestSprite& GetSprite(int32_t i) const { return sprites_[i]; }
  int32_t GetHudMode() const { return hudMode_; }
  void SetHudMode(int32_t mode) { hudMode_ = mode; }
  int32_t GetGaugeMode() const { return gaugeMode_; }

  // One step from the given words (Exec reads pad slot 2 into it).
  void Step(uint16_t pressed, uint16_t current, float moveX, float moveY);

 private:
  void AddSprite();
  void EditSprite(int32_t k, uint16_t active, uint16_t pressed);

  CMBattleMenuRes res_;
  // The icon names and the table over them (the list keeps guest addresses).
  char* iconText_ = nullptr;
  CMTexNameEntry* iconTable_ = nullptr;
  CMTestPoint* points_ = nullptr;
  float cursorX_ = 240.0f, cursorY_ = 136.0f;
  int16_t debugWords_[2] = {0, 0};
  int32_t selection_ = 0;
  int32_t mode_ = 0;
  bool confirmHeld_ = false;
  // The bound 2D sprite list and the HUD's mode words, kept here until the
  // particle system and the HUD are built.
  CMTestSprite sprites_[kMaxSprites] = {};
  int32_t spriteCount_ = 0;
  int32_t hudMode_ = 1;
  int32_t gaugeMode_ = 1;
};
