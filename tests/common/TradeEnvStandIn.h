// A console for the item exchange without the game: offers, the mode and
// technique copies in plain fields, a save whose poll reads saveResult, and
// the link, stick and suspend states as flags. Every other hook does nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "adhoc/TradeExchange.h"

class TradeEnvStandIn : public TradeEnv {
 public:
  std::array<uint8_t, 8> offers{};
  std::array<int32_t, 256> copies{}, chains{};
  int32_t mode = 31, saveResult = 999, saveLeft = -1;  // saveLeft: frames a started save still takes
  bool suspending = false, stick = true, link = true;

  uint8_t* Offers() override { return offers.data(); }
  void CreateOffers() override { offers = {}; }
  int32_t Mode() override { return mode; }
  void SetMode(int32_t m) override { mode = m; }
  void MoveFocus(int32_t) override {}
  void PostRequest(int32_t) override {}
  int32_t TechniqueCount(int32_t id) override { return id >= 0 && id < 256 ? copies[static_cast<size_t>(id)] : 0; }
  int32_t TechniqueInChains(int32_t id) override { return id >= 0 && id < 256 ? chains[static_cast<size_t>(id)] : 0; }
  bool RemoveTechnique(int32_t id) override {
    if (id < 0 || id >= 256 || copies[static_cast<size_t>(id)] == 0) return false;
    --copies[static_cast<size_t>(id)];
    return true;
  }
  bool GiveTechnique(int32_t id) override {
    if (id < 0 || id >= 256) return false;
    ++copies[static_cast<size_t>(id)];
    return true;
  }
  void StartSave() override { saveResult = 0, saveLeft = 2; }
  int32_t PollSave() override { return saveResult; }
  void RefreshSaveImage() override {}
  void DestroySaveManager() override {}
  bool Suspending() override { return suspending; }
  void SetPowerLock(bool) override {}
  void StartLink() override {}
  bool LinkPresent() override { return link; }
  bool LinkTerminated() override { return !link; }
  void Disconnect() override {}
  bool StickInserted() override { return stick; }
  void Notice(int32_t, int32_t) override {}
  void SetNoticeCloses() override {}
  void CloseMenu() override {}
  void QuitMenu() override {}
  std::string PeerName() override { return "peer"; }
  void Log(const std::string&) override {}
};
