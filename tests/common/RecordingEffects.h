// An effect manager for the tests of the effects' callers: it keeps a list
// of placeholder effects and glows and records every request as text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/CMCallLog.h"
#include "iface/CMEffectMng.h"
#include "tests/common/EffectMngDouble.h"
#include "vtg/VtgMath.h"

// The statue the event scripts steer, its state kept where tests read it.
class RecordingScenery final : public DUV_Irizeraduz {
 public:
  RecordingScenery() {
    // Each saved entry holds its own index while palette starts zeroed, so a test can tell that a
    // restore ran: palette[5] is 0 before RestorePalette and 5 after it. Entry 0 reads 0 either
    // way.
    for (uint32_t i = 0; i < 256; ++i) savedPalette[i] = i;
  }
  void SetModeByte(uint8_t m) override { mode = m; }
  void SetFlagByte(uint8_t f) override { flag = f; }
  void SetWord(int32_t v) override { word = v; }
  void SetModelsFlag(bool on) override { modelsFlag = on; }
  void IsolatePart2(bool on) override { part2Only = on; }
  void RestorePalette() override {
    for (uint32_t i = 0; i < 256; ++i) palette[i] = savedPalette[i];
  }
  // counter starts at -1 and becomes 0 here, so even a call with mode 0, which leaves secondMode
  // at its starting value, can be seen.
  void SetSecondMode(uint8_t m) override { secondMode = m, counter = 0; }
  bool HasOverlayModel() override { return overlay; }
  // Counts each call even when an overlay already exists, so a caller that creates one twice shows
  // as overlaysMade above 1.
  void CreateOverlayModel() override { overlay = true, ++overlaysMade; }
  uint8_t mode = 0, flag = 0, secondMode = 0;
  int32_t word = 0, counter = -1, overlaysMade = 0;
  bool modelsFlag = false, part2Only = false, overlay = false;
  uint32_t palette[256] = {};
  uint32_t savedPalette[256];
};

// Keeps the creator's position pointer without copying the vector, so the vector must outlive any
// read through it. The log is the one the manager had at creation; giving the manager another log
// later does not reach effects already made.
class RecordingEffect : public CTEffect {
 public:
  RecordingEffect(int32_t kind, const VtgVector* position, uint32_t serial, CMCallLog* log);
  void OnHook4(const VtgVector& delta) override;
  int32_t kind;
  const VtgVector* position;  // the creator's, read by address
  CMCallLog* log;
};

// Derives from EKE_Bend so that code steering a bend can use what CreateEffect returns. It stores
// no kind, because the manager makes it for kRecordingBendKind alone.
class RecordingBend final : public EKE_Bend {
 public:
  RecordingBend(const VtgVector* position, uint32_t serial, CMCallLog* log);
  void OnHook4(const VtgVector& delta) override;
  void SetBendAmount(float value) override;
  float amount = 0.0f;
  const VtgVector* position;
  CMCallLog* log;
};

// Owns the effects and glows in its two lists. A raw pointer it handed out dangles once that
// object is stopped, ended or cleared, so a later check has to go through a handle and its serial.
class RecordingEffectMng final : public CMEffectMngDouble {
 public:
  ~RecordingEffectMng() override;
  CTEffect* CreateEffect(int32_t kind, const VtgVector* position, const void* attachNode) override;
  void StopEffect(CTEffect* effect) override;
  bool IsAlive(const CMEffectHandle& handle) override;
  CMGlowHandle SpawnGlowParticle(const VtgVector* from, const VtgVector* to, float scale) override;
  void SwitchOffGlow(const CMGlowHandle& handle) override;
  void SetFieldMode(int32_t mode, float a, float b) override;
  void SetRecord(int32_t chapter, int32_t progress, int32_t on) override;
  DUV_Irizeraduz* GetSceneryEffect() override { return scenery; }
  void CreateKind291() override;
  void StopSpellEffects() override;
  void Update() override;
  void SetFocusPos(const float* colour) override;
  void CreateMapEffects(int32_t mapNo, int32_t areaId) override;
  void ClearAll() override;
  void DrawModelEffects1(VtgPacket* packet) override;
  void DrawModelEffects2(VtgPacket* packet) override;
  void Draw(VtgContext* context) override;
  int32_t GetAfterImageRequest() override { return afterImageRequest; }
  int32_t afterImageRequest = 0;
  // The address last given to SetFocusPos, not a copy: a read sees the caller's present values and
  // needs the caller's array to still exist.
  const float* focus = nullptr;

  // What the real manager does on its own: an effect that finished is
  // deleted, a glow whose time ran out is returned to its pool.
  void EndEffect(CTEffect* effect);
  void EndGlow(const CMGlowHandle& handle);
  size_t LiveEffects() const { return effects_.size(); }
  size_t LiveGlows() const { return glows_.size(); }
  // The index is not checked and must be below LiveEffects(). Order is creation order, and a
  // removal moves later effects down: once effect 0 is gone, the former effect 1 is at 0.
  CTEffect* EffectAt(size_t i) const { return effects_[i]; }
  // Rebuilds the handle that SpawnGlowParticle returned for this glow; the index must be below
  // LiveGlows().
  CMGlowHandle GlowAt(size_t i) const { return {glows_[i], glows_[i]->serial}; }

  bool creationOff = false;           // CreateEffect and SpawnGlowParticle give null
  DUV_Irizeraduz* scenery = nullptr;  // the test's, not owned
  CMCallLog* log = nullptr;

 private:
  struct Glow {
    uint32_t active;
    uint32_t serial;
  };
  std::vector<CTEffect*> effects_;
  std::vector<Glow*> glows_;
  // One counter serves both lists: an effect, a glow and a second effect made in that order get
  // serials 1, 2 and 3.
  uint32_t nextSerial_ = 1;
};

// Creates the manager and publishes it (CMEffectMng::Get), and undoes that.
// A manager made new takes the log set here (none by default).
inline RecordingEffectMng* CreateRecordingEffects();
inline void SetRecordingEffectsLog(CMCallLog* log);
inline void DestroyRecordingEffects();

inline constexpr int32_t kRecordingBendKind = 151;

inline RecordingEffect::RecordingEffect(int32_t k, const VtgVector* p, uint32_t serial, CMCallLog* l)
    : kind(k), position(p), log(l) {
  serial_ = serial;
}

inline void RecordingEffect::OnHook4(const VtgVector& d) {
  if (log) log->Add("OnHook4(%g,%g,%g)", d.x, d.y, d.z);
}

inline RecordingBend::RecordingBend(const VtgVector* p, uint32_t serial, CMCallLog* l) : position(p), log(l) {
  serial_ = serial;
}

inline void RecordingBend::OnHook4(const VtgVector& d) {
  if (log) log->Add("OnHook4(%g,%g,%g)", d.x, d.y, d.z);
}

inline void RecordingBend::SetBendAmount(float value) {
  // The stored amount is four times the argument while the log keeps the argument itself:
  // SetBendAmount(0.5) leaves amount at 2 and logs 0.5.
  amount = 4.0f * value;
  if (log) log->Add("SetBendAmount(%g)", value);
}

inline RecordingEffectMng::~RecordingEffectMng() {
  for (CTEffect* e : effects_) delete e;
  for (Glow* g : glows_) delete g;
}

inline CTEffect* RecordingEffectMng::CreateEffect(int32_t kind, const VtgVector* position, const void* attachNode) {
  if (log) log->Add("CreateEffect(%d,%d)", kind, attachNode ? 1 : 0);
  // Tested after the logging, so a refused request is still recorded, and before a serial is
  // taken, so refusals leave no gap in the numbering.
  if (creationOff) return nullptr;
  uint32_t serial = nextSerial_++;
  // The two classes share only a base, so one branch needs the cast to give the conditional
  // expression a common pointer type.
  CTEffect* e = kind == kRecordingBendKind ? static_cast<CTEffect*>(new RecordingBend(position, serial, log))
                                           : new RecordingEffect(kind, position, serial, log);
  effects_.push_back(e);
  return e;
}

inline void RecordingEffectMng::StopEffect(CTEffect* effect) {
  auto it = std::find(effects_.begin(), effects_.end(), effect);
  // Null, or an effect already gone, is ignored and not logged. The log therefore holds only stops
  // that removed something, and nothing is deleted twice.
  if (it == effects_.end()) return;
  if (log) log->Add("StopEffect()");
  effects_.erase(it);
  delete effect;
}

inline bool RecordingEffectMng::IsAlive(const CMEffectHandle& h) {
  // The handle's pointer is only compared, never followed, so a stale handle can be asked about.
  // The serial settles the case where a new effect was allocated at a deleted one's address.
  for (CTEffect* e : effects_)
    if (e == h.effect) return e->GetSerial() == h.serial;
  return false;
}

inline CMGlowHandle RecordingEffectMng::SpawnGlowParticle(const VtgVector* from, const VtgVector* to, float scale) {
  (void)from, (void)to;
  if (log) log->Add("SpawnGlowParticle(%g)", scale);
  if (creationOff) return {};
  Glow* g = new Glow{1, nextSerial_++};
  glows_.push_back(g);
  return {g, g->serial};
}

inline void RecordingEffectMng::SwitchOffGlow(const CMGlowHandle& h) {
  for (Glow* g : glows_)
    if (g == h.particle && g->serial == h.serial) {
      if (log) log->Add("SwitchOffGlow()");
      g->active = 0;
      // EndGlow frees g and erases it from the vector this loop walks, so the loop must be left at
      // once.
      EndGlow(h);
      return;
    }
}

inline void RecordingEffectMng::SetFieldMode(int32_t mode, float a, float b) {
  if (log) log->Add("SetFieldMode(%d,%g,%g)", mode, a, b);
}

inline void RecordingEffectMng::SetRecord(int32_t chapter, int32_t progress, int32_t on) {
  if (log) log->Add("SetRecord(%d,%d,%d)", chapter, progress, on);
}

inline void RecordingEffectMng::CreateKind291() {
  if (log) log->Add("CreateKind291()");
}

inline void RecordingEffectMng::StopSpellEffects() {
  if (log) log->Add("StopSpellEffects()");
}

inline void RecordingEffectMng::Update() {
  if (log) log->Add("Effects.Update");
}

inline void RecordingEffectMng::SetFocusPos(const float* colour) {
  focus = colour;
  if (log) log->Add("Effects.SetFocusPos");
}

inline void RecordingEffectMng::CreateMapEffects(int32_t mapNo, int32_t areaId) {
  if (log) log->Add("Effects.CreateMapEffects(%d,%d)", mapNo, areaId);
}

inline void RecordingEffectMng::ClearAll() {
  // Only effects are dropped here; glows stay until SwitchOffGlow, EndGlow or the destructor
  // removes them. Serials carry on from where they were, so old handles do not match effects made
  // afterwards.
  for (CTEffect* e : effects_) delete e;
  effects_.clear();
  if (log) log->Add("Effects.ClearAll");
}

inline void RecordingEffectMng::DrawModelEffects1(VtgPacket*) {
  if (log) log->Add("Effects.DrawModelEffects1");
}

inline void RecordingEffectMng::DrawModelEffects2(VtgPacket*) {
  if (log) log->Add("Effects.DrawModelEffects2");
}

inline void RecordingEffectMng::Draw(VtgContext*) {
  if (log) log->Add("Effects.Draw");
}

// Removes an effect as StopEffect does but logs nothing, which lets a test tell a caller's stop
// from an effect that finished by itself.
inline void RecordingEffectMng::EndEffect(CTEffect* effect) {
  auto it = std::find(effects_.begin(), effects_.end(), effect);
  if (it == effects_.end()) return;
  effects_.erase(it);
  delete effect;
}

inline void RecordingEffectMng::EndGlow(const CMGlowHandle& h) {
  // Looks up by address alone and ignores the serial; a null or unknown particle finds nothing and
  // changes nothing.
  auto it = std::find(glows_.begin(), glows_.end(), static_cast<Glow*>(h.particle));
  if (it == glows_.end()) return;
  delete *it;
  glows_.erase(it);
}

// Returns a reference so that callers can assign through it. Being a local static of an inline
// function, the pointer is shared by all the source files of one program that include this header.
inline RecordingEffectMng*& RecordingEffectsMade() {
  static RecordingEffectMng* made = nullptr;
  return made;
}
inline CMCallLog*& RecordingEffectsNewLog() {
  static CMCallLog* log = nullptr;
  return log;
}

inline void SetRecordingEffectsLog(CMCallLog* log) { RecordingEffectsNewLog() = log; }

inline RecordingEffectMng* CreateRecordingEffects() {
  // A repeated call publishes the same manager again, with its effects, glows and log untouched; a
  // log set in between waits for the next new manager.
  if (!RecordingEffectsMade()) {
    RecordingEffectsMade() = new RecordingEffectMng;
    RecordingEffectsMade()->log = RecordingEffectsNewLog();
  }
  SetEffectMng(RecordingEffectsMade());
  return RecordingEffectsMade();
}

inline void DestroyRecordingEffects() {
  // Unpublished before the delete, so the effects' destructors cannot reach a half-destroyed
  // manager through CMEffectMng::Get. Calling this with no manager made is harmless, as deleting
  // null does nothing.
  SetEffectMng(nullptr);
  delete RecordingEffectsMade();
  RecordingEffectsMade() = nullptr;
}
