// The program-wide flag: the two-choice setting screen stores the player's
// choice here and the character status reads it.
#pragma once

#include <cstdint>

class CMGlobalFlagBase {
 public:
  virtual ~CMGlobalFlagBase() = default;
  virtual uint32_t GetFlag() = 0;
  virtual void SetFlag(uint32_t value) = 0;
};

class CMGlobalFlag final : public CMGlobalFlagBase {
 public:
  uint32_t GetFlag() override { return flag_ & 1; }
  void SetFlag(uint32_t value) override { flag_ = value != 0 ? 1 : 0; }

 private:
  uint32_t flag_ = 0;
};

CMGlobalFlagBase* GetGlobalFlag();
