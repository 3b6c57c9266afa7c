// The global flag object, built on first use.
#include "core/CMGlobalFlag.h"

CMGlobalFlagBase* GetGlobalFlag() {
  static CMGlobalFlag flag;
  return &flag;
}
