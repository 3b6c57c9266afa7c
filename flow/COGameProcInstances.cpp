// The instance pointers of the field game process and the game host, which
// their implementations set while they live.
#include "flow/COFieldGameProc.h"
#include "flow/COGameHostProc.h"

namespace {
COFieldGameProc* g_fieldGame = nullptr;
COGameHostProc* g_gameHost = nullptr;
}  // namespace

COFieldGameProc* COFieldGameProc::GetInstance() { return g_fieldGame; }
void COFieldGameProc::SetInstance(COFieldGameProc* proc) { g_fieldGame = proc; }
COGameHostProc* COGameHostProc::GetInstance() { return g_gameHost; }
void COGameHostProc::SetInstance(COGameHostProc* proc) { g_gameHost = proc; }
