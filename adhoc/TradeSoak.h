// Many exchanges in a row between two consoles in one process, over the
// fake air or the loopback layer, with the game's own session, link and
// exchange: each console's techniques live in its possessions block, each
// exchange starts from the connection screen, and after each one the copies
// of every technique must add up unless a console reported uncertain.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Adhoc.h"

inline constexpr uint32_t kSoakBlockSize = 508;      // the save block's bytes 32..539
inline constexpr uint32_t kSoakTechniqueAt = 11;     // copies of id at 11 + id

struct TradeSoakConfig {
  int32_t items = 1000;
  hostadhoc::FaultPlan faults;
  uint64_t seed = 1;
  bool loopback = false;
  uint16_t basePort = hostadhoc::kDefaultBasePort;
  int64_t frameLimit = 4000000;  // the whole soak, every exchange counted
};

struct TradeSoakLine {
  int32_t exchange = 0;
  char console = 'A';
  std::vector<int32_t> offers, peer;
  std::string outcome = "none";
  bool kept = false;
};

struct TradeSoakResult {
  std::array<std::array<uint8_t, kSoakBlockSize>, 2> before{}, after{};
  std::vector<TradeSoakLine> lines;
  int32_t exchanges = 0, moved = 0, uncertain = 0;
  int32_t silentImbalances = 0;  // must stay 0
  int32_t saveMismatches = 0;    // memory and last save apart at a close
  std::string faults;            // the stacks' counters
  std::string error;             // a stack that could not open
  bool Ok() const { return error.empty() && silentImbalances == 0 && saveMismatches == 0; }
};

TradeSoakResult RunTradeSoak(const TradeSoakConfig& config);
// outcomes.txt as the soak command writes it.
std::string FormatSoakLines(const std::vector<TradeSoakLine>& lines);
