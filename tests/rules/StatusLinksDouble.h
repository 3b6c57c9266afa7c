// A test double of the status links: a field that may exist and report its
// versus flag, menu flags, HUD modes, actor objects that record the effects
// and chains they receive, a scripted random source.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

#include "core/Random.h"
#include "rules/CTCharStatus.h"
#include "rules/CTStatusLinks.h"

struct StatusWorld {
  bool field = false;
  bool versus = false;
  uint32_t menuFlags = 0;
  int32_t hudMode2 = 0;
  bool actors = true;
  bool profile = false;
  std::vector<std::pair<bool, int32_t>> effects;  // {player, kind}
  std::vector<int32_t> published;
  int32_t publishedLength = -1;
  bool publishedFinishing = false;
  std::vector<int32_t> storehouse;
  // Values StatusRandom starts from; when empty, generator B.
  std::deque<uint32_t> rolls;
  int32_t draws = 0;
};

inline StatusWorld& World() {
  static StatusWorld w;
  return w;
}

inline uint32_t ScriptedRoll() {
  StatusWorld& w = World();
  ++w.draws;
  if (w.rolls.empty()) return GetRandomB(0);
  const uint32_t v = w.rolls.front();
  w.rolls.pop_front();
  return v;
}

// Binds the double for one test and puts the stand-in back afterwards.
class StatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    World() = StatusWorld{};
    SeedRandom();
    CTStatusLinks l;
    l.fieldExists = [] { return World().field; };
    l.versusFlag = [] { return World().versus; };
    l.menuTestFlags = [](uint32_t mask) { return (World().menuFlags & mask) != 0; };
    l.hudGetMode = [](int32_t target) { return target == 2 ? World().hudMode2 : 0; };
    l.actorExists = [](bool) { return World().actors; };
    l.createEffectAtNode = [](bool player, int32_t kind) { World().effects.emplace_back(player, kind); };
    l.publishChain = [](const int32_t* ids, int32_t length, bool finishing) {
      World().published.assign(ids, ids + 10);
      World().publishedLength = length;
      World().publishedFinishing = finishing;
    };
    l.versusProfileExists = [] { return World().profile; };
    l.storehouseExists = [] { return !World().storehouse.empty(); };
    l.storehouseItem = [](int32_t i) {
      return i < static_cast<int32_t>(World().storehouse.size()) ? World().storehouse[i] : 0;
    };
    BindStatusLinks(l);
    SetStatusRandomSource(ScriptedRoll);
  }
  void TearDown() override {
    SetStatusRandomSource(nullptr);
    BindStatusLinks(CTStatusLinks{});
  }
};
