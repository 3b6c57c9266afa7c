// The event manager as the process manager asks it about the running script.
#pragma once

#include <cstdint>

class CMEventMng {
 public:
  virtual ~CMEventMng() = default;
  virtual bool HasRunningScript() = 0;
  virtual uint16_t GetScriptVariable(int n) = 0;
  virtual void StartScenario(int32_t entry) = 0;
  virtual void StartAreaEntry(uint8_t area) = 0;
};
CMEventMng* GetEventMng();  // null while no event manager exists
