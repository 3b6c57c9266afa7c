// Shared by the units of the library only: the three classes of debug message.
// Each unit's .cpp defines kWfzUnit, its source name as messages show it.
#pragma once

#include "sound/wfz/WfzSys.h"

#define WFZ_ERROR(...) \
  ((wfzSysGetDebugFlags() & kWfzDebugError) ? wfzSysPrintError("***", kWfzUnit, __LINE__, __VA_ARGS__) : (void)0)
#define WFZ_WARNING(...) \
  ((wfzSysGetDebugFlags() & kWfzDebugWarning) ? wfzSysPrintError("!!!", kWfzUnit, __LINE__, __VA_ARGS__) : (void)0)
#define WFZ_INFO(...) ((wfzSysGetDebugFlags() & kWfzDebugInfo) ? wfzSysPrint(__VA_ARGS__) : (void)0)

// Reads a count key (default from the key table) and prints it as an
// information line.
int32_t wfzSysReadSlotKey(const char* text, const char* key);

// An address as messages show it: the guest address inside guest memory,
// else the host address's low 32 bits.
unsigned wfzSysAddr32(const void* p);
