// A large enemy in one of the field's object lists, as CTActorSlot holds an
// actor: the slot owns the enemy, steps and draws it and mirrors its place
// and its status for the searches over the lists.
#pragma once

#include "enemies/CTLargeEnemy.h"
#include "field/CTObj.h"

namespace field {

class CTEnemySlot final : public CTObj {
 public:
  explicit CTEnemySlot(enemies::CTLargeEnemy* enemy) : CTObj(nullptr), enemy(enemy) { Mirror(); }
  ~CTEnemySlot() override {
    status = nullptr;  // the enemy's own
    delete enemy;
  }
  int32_t Update() override {
    const int32_t result = int32_t(enemy->Update());
    Mirror();
    return result;
  }
  void DrawOpaque(VtgPacket* packet) override { enemy->DrawOpaque(packet); }
  void DrawTranslucent(VtgPacket* packet) override { enemy->DrawTranslucent(packet); }
  void Mirror() {
    position = enemy->position;
    alpha = enemy->alpha;
    status = enemy->status;
  }
  VtgVector* GetPosition() override { return enemy->GetPosition(); }
  void SetAlpha(float a) override { enemy->SetAlpha(a); }
  void SetScale(float x, float y, float z) override { enemy->SetScale(x, y, z); }
  void SetRefreshMark(uint8_t mark) override { enemy->SetRefreshMark(mark); }
  VtgMatrix* GetWorldMatrix() override { return enemy->GetWorldMatrix(); }
  CTMotionPlayer* GetMotionPlayer() override { return enemy->GetMotionPlayer(); }
  void ShowNode(const char* name) override { enemy->ShowNode(name); }
  void HideNode(const char* name) override { enemy->HideNode(name); }
  enemies::CTLargeEnemy* enemy;
};

}  // namespace field
