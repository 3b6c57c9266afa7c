// The enemies' shared record: the step word and the live count are the
// program-wide enemy state's; the colour caches and the shared motion belong
// to the common enemies, which fill them in.
#include "enemies/CMEnemySharedImp.h"

#include "enemies/CTCommonEnemy.h"
#include "enemies/EnemyState.h"

namespace enemies {

namespace {

class CMEnemySharedImp final : public CMEnemyShared {
 public:
  void Reset(CTPlayer*) override { stepWord = 0; }
  void ResetColourCache() override { ResetEnemyColourCache(); }
  // Enemies the development options made before the reset keep theirs.
  void ClearSharedMotion() override {
    if (LiveCommonEnemies().empty()) ReleaseEnemySharedMotion();
  }
  void ReleaseSharedMotion() override { ReleaseEnemySharedMotion(); }
  void Step() override { ++stepWord; }
  int32_t GetLiveCount() override { return GetEnemyState().liveCount; }
  uint32_t stepWord = 0;
};

}  // namespace

CMEnemyShared* GetEnemySharedImp() {
  static CMEnemySharedImp record;
  return &record;
}

}  // namespace enemies
