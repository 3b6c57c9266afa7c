// The event commands' view of the player's status.
#include "rules/CMEventStatusImp.h"

#include "rules/CTCharStatus.h"
#include "rules/TechniqueTable.h"

void CMEventStatusImp::NotifyEquipChanged() { status_->NotifyEquipChanged(); }
void CMEventStatusImp::HealFully() { status_->Heal(status_->maxHp); }
int32_t CMEventStatusImp::GetLevel() { return status_->level; }
// An index outside 0..4 reads as level 0.
int32_t CMEventStatusImp::GetElementLevel(int32_t byte) {
  return byte >= 0 && byte < 5 ? status_->elementLevel[byte] : 0;
}
void CMEventStatusImp::LearnElement(int32_t byte) { status_->LearnElement(byte); }
int32_t CMEventStatusImp::GiveReward(int32_t number, int32_t count) { return status_->GiveReward(number, count); }
// Splits the global number into a category and an index within it. A number without a category, or
// a status without a chain list, gives length 0.
int32_t CMEventStatusImp::GetChainLength(int32_t global) {
  const int32_t category = GetChainCategory(global);
  CTChainList* chains = status_->GetChainList();
  if (category < 0 || !chains) return 0;
  return chains->GetLength(category, GetChainIndexInCategory(global));
}
int32_t CMEventStatusImp::GetPouchItem(int32_t entry) { return status_->GetPouchItem(entry); }
void CMEventStatusImp::ConfiscateTechnique() { status_->ConfiscateTechnique(); }
int32_t CMEventStatusImp::GetConfiscatedTechnique() { return status_->GetConfiscatedTechnique(); }
void CMEventStatusImp::ReturnConfiscatedTechnique() { status_->ReturnConfiscatedTechnique(); }

// One view serves every caller and is pointed at the current status on each call. Fetch it anew
// for each use: a pointer kept from earlier follows the latest call, and must not be used once
// that call returned null.
CMEventStatus* GetPlayerEventStatus() {
  static CMEventStatusImp view(nullptr);
  CTCharStatus* status = GetPlayerStatus();
  view.SetStatus(status);
  return status ? &view : nullptr;
}
