// The spells over the effects fixture: a cast at a known caster matrix and
// the manager's trace recorded frame by frame, with the tint the field saw.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/FieldProcDouble.h"
#include "tests/effects/EffectFixture.h"

namespace stest {

class SpellField final : public COQuietFieldDouble {
 public:
  void SetAmbientTarget(const VtgVector& t) override { tints->push_back({t.x, t.y, t.z, t.w}); }
  void SetScreenShake(float a, float p, float s) override { shakes->push_back({a, p, s, 0}); }
  // Ground at y = groundY when set (positive y is down).
  bool GroundHit(const VtgVector& from, const VtgVector& step, VtgVector* hit) override {
    if (!ground || from.y < groundY) return false;
    *hit = VtgVector{from.x, groundY, from.z, from.w};
    (void)step;
    return true;
  }
  bool ground = false;
  float groundY = 0.0f;
  std::vector<std::array<float, 4>>* tints = nullptr;
  std::vector<std::array<float, 4>>* shakes = nullptr;
};

class Spells : public etest2::Effects {
 protected:
  void SetUp() override {
    Effects::SetUp();
    Restart();
  }
  // A fresh manager and timeline (the same fixture can run several casts).
  void Restart() {
    DestroyEffectMngImp();
    Start();
    Restart2();
  }
  // The same over a manager the test has started itself.
  void Restart2() {
    SetPlayer(&player);
    SetSoundMng(&sound);
    spellField.ground = false;
    spellField.tints = &tintWrites;
    spellField.shakes = &shakeWrites;
    SetFieldProc(&spellField);
    player.at = VtgVector{10, -4, 2, 1};
    lines.clear();
    tintWrites.clear();
    shakeWrites.clear();
    frame = -1;
    endFrame = -1;
    spell = nullptr;
    mng->trace = [this](const std::string& l) { lines.emplace_back(frame, l); };
    mng->onResult = [this](CTEffect* e, int32_t r) {
      if (e == spell && r == 2) endFrame = frame;
    };
    mng->onEnd = [this](CTEffect* e) {
      if (e == spell) spell = nullptr;
    };
  }
  // Caster at (10, -4, 2): the player's position too.
  CTEffect* Cast(int32_t kind) {
    VtgMath__MtxIdentity(&owner);
    owner.col[3] = VtgVector{10, -4, 2, 1};
    spell = mng->CreateEffectEx(kind, &owner, nullptr);
    EXPECT_NE(spell, nullptr);
    return spell;
  }
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      ++frame;
      mng->Update();
      particles->Update();
    }
  }
  int CountKind(int32_t kind) const {
    int n = 0;
    for (size_t i = 0; CTEffect* e = mng->EffectAt(i); ++i) n += e->GetKind() == kind;
    return n;
  }
  bool HasLine(int f, const std::string& line) const {
    for (const auto& l : lines)
      if (l.first == f && l.second == line) return true;
    return false;
  }
  // The frames of every line that starts with the word.
  std::vector<int> Frames(const std::string& word) const {
    std::vector<int> out;
    for (const auto& l : lines)
      if (l.second == word || l.second.rfind(word + " ", 0) == 0) out.push_back(l.first);
    return out;
  }

  // The lines that begin with the text, with their frames, in order.
  std::vector<std::pair<int, std::string>> LinesStarting(const std::string& text) const {
    std::vector<std::pair<int, std::string>> out;
    for (const auto& l : lines)
      if (l.second.rfind(text, 0) == 0) out.push_back(l);
    return out;
  }
  // The caster's hit as the trace gives it, five units below the caster's
  // origin, with the power of level 0, 1 or 2.
  static std::string HitNotifyLine(int level) {
    static const char* const kPowers[3] = {"30", "50", "80"};
    return std::string("notify 10.000 -4.000 2.000 ") + kPowers[level] + ".000 0";
  }

  SpellField spellField;
  VtgMatrix owner{};
  CTEffect* spell = nullptr;
  int frame = -1, endFrame = -1;
  std::vector<std::pair<int, std::string>> lines;
  std::vector<std::array<float, 4>> tintWrites, shakeWrites;
};

}  // namespace stest
