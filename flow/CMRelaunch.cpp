// The relaunch into the browser module that a script command asks for: the
// path is kept here and the game thread re-executes into it once the game has
// ended.
#include "flow/CMRelaunch.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/CMFileMng.h"
#include "flow/CMProcMng.h"

namespace {

// The relaunch request: empty path = none.
char g_relaunchPath[256] = "";
uint8_t g_relaunchArgs[64];
struct LoadExecParams {
  uint32_t size = 16;
  uint32_t argLength = 0;
  const void* args = nullptr;
  const char* key = nullptr;
} g_loadExecParams;

// The file manager's full path, copied out of its shared buffer; empty when
// it does not fit.
void MakeDiscPath(char* out, size_t size, const char* name) {
  const char* full = GetFileMng() ? GetFileMng()->MakeFullPath(name) : nullptr;
  std::snprintf(out, size, "%s", full ? full : "");
}

}  // namespace

void RequestBrowserLaunch() {
  // The argument block is prepared as the game has it but not passed on.
  std::memset(g_relaunchArgs, 0, sizeof g_relaunchArgs);
  std::memcpy(g_relaunchArgs + 1, "-x", 3);
  char* self = reinterpret_cast<char*>(g_relaunchArgs + 4);
  MakeDiscPath(self, sizeof g_relaunchArgs - 4, "vosk.psp.prx");
  std::printf("%s\n", self);
  g_loadExecParams = LoadExecParams{};
  MakeDiscPath(g_relaunchPath, sizeof g_relaunchPath, "BROWSER/pspBrowser.prx");
  // A script can ask before any process manager exists.
  if (CMProcMng* mng = GetProcMng()) mng->SetQuit(1);
}

const char* GetRelaunchPath() { return g_relaunchPath; }
void ClearRelaunchRequest() { g_relaunchPath[0] = '\0'; }
