// STAND-IN (sound-stacks): the process manager's music and SE-bank stacks
// with the smallest behaviour, until the stacks and the bank loader land;
// then this header goes.
#pragma once

#include <cstdint>
#include <vector>

#include "iface/CMSoundMng.h"

class CMBgmStackImp final : public CMBgmStack {
 public:
  void Load(int32_t index) override { (void)index; }
  void Play(int32_t index) override { (void)index; }
  void FadeOut(int32_t frames) override { (void)frames; }
  void UnloadCurrent() override {}
  void PopTo(int32_t level) override { popTo.push_back(level); }
  std::vector<int32_t> popTo;  // the levels asked for, in order
};
class CMSeBankStackImp final : public CMSeBankStack {};
