/*
 * Keeps one borrowed record pointer and answers with a do-nothing object while it is null, so
 * callers can use the result without a null check.
 */
#include "iface/CMEnemyShared.h"

namespace {

// While the enemies have bound nothing there are none.
class Unbound final : public CMEnemyShared {
 public:
  void Reset(CTPlayer*) override {}
  void ResetColourCache() override {}
  void ClearSharedMotion() override {}
  void ReleaseSharedMotion() override {}
  void Step() override {}
  int32_t GetLiveCount() override { return 0; }
};

Unbound g_unbound;
CMEnemyShared* g_bound = nullptr;

}  // namespace

CMEnemyShared* GetEnemyShared() { return g_bound ? g_bound : &g_unbound; }
void BindEnemyShared(CMEnemyShared* shared) { g_bound = shared; }
