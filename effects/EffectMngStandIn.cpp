// STAND-IN (effects): the recording effect manager.
#include "effects/EffectMngStandIn.h"

#include <algorithm>

namespace {
constexpr int32_t kBendKind = 151;
}  // namespace

CTEffectStandIn::CTEffectStandIn(int32_t k, const VtgVector* p, uint32_t serial, CMCallLog* l)
    : kind(k), position(p), log(l) {
  serial_ = serial;
}

void CTEffectStandIn::OnHook4(const VtgVector& d) {
  if (log) log->Add("OnHook4(%g,%g,%g)", d.x, d.y, d.z);
}

EKE_BendStandIn::EKE_BendStandIn(const VtgVector* p, uint32_t serial, CMCallLog* l) : position(p), log(l) {
  serial_ = serial;
}

void EKE_BendStandIn::OnHook4(const VtgVector& d) {
  if (log) log->Add("OnHook4(%g,%g,%g)", d.x, d.y, d.z);
}

void EKE_BendStandIn::SetBendAmount(float value) {
  // The stored amount is four times the argument while the log shows the argument itself: 0.5 is
  // kept as 2.0 and logged as 0.5.
  amount = 4.0f * value;
  if (log) log->Add("SetBendAmount(%g)", value);
}

CMEffectMngStandIn::~CMEffectMngStandIn() {
  for (CTEffect* e : effects_) delete e;
  for (Glow* g : glows_) delete g;
}

// The request is logged before creationOff is looked at, so a refused creation still shows in the
// log but uses up no serial. The manager keeps ownership of the effect it returns.
CTEffect* CMEffectMngStandIn::CreateEffect(int32_t kind, const VtgVector* position, const void* attachNode) {
  if (log) log->Add("CreateEffect(%d,%d)", kind, attachNode ? 1 : 0);
  if (creationOff) return nullptr;
  uint32_t serial = nextSerial_++;
  // Kind 151 needs the class that has SetBendAmount. The cast gives both branches of the
  // conditional one pointer type.
  CTEffect* e = kind == kBendKind ? static_cast<CTEffect*>(new EKE_BendStandIn(position, serial, log))
                                  : new CTEffectStandIn(kind, position, serial, log);
  effects_.push_back(e);
  return e;
}

// The pointer is looked up by address before anything reads through it, so a null or already
// deleted effect is ignored and leaves no log entry.
void CMEffectMngStandIn::StopEffect(CTEffect* effect) {
  auto it = std::find(effects_.begin(), effects_.end(), effect);
  if (it == effects_.end()) return;
  if (log) log->Add("StopEffect()");
  effects_.erase(it);
  delete effect;
}

// The handle's pointer is compared, not followed; the serial is read from the listed effect. If
// the effect with serial 3 is deleted and serial 4 lands at the same address, a handle holding 3
// gives false.
bool CMEffectMngStandIn::IsAlive(const CMEffectHandle& h) {
  for (CTEffect* e : effects_)
    if (e == h.effect) return e->GetSerial() == h.serial;
  return false;
}

CMGlowHandle CMEffectMngStandIn::SpawnGlowParticle(const VtgVector* from, const VtgVector* to, float scale) {
  (void)from, (void)to;
  if (log) log->Add("SpawnGlowParticle(%g)", scale);
  if (creationOff) return {};
  // Glows and effects draw on the same counter, so no serial is shared between the two lists.
  Glow* g = new Glow{1, nextSerial_++};
  glows_.push_back(g);
  return {g, g->serial};
}

void CMEffectMngStandIn::SwitchOffGlow(const CMGlowHandle& h) {
  for (Glow* g : glows_)
    if (g == h.particle && g->serial == h.serial) {
      if (log) log->Add("SwitchOffGlow()");
      g->active = 0;
      // EndGlow erases from the vector this loop walks, so the return right after it is required.
      EndGlow(h);
      return;
    }
}

void CMEffectMngStandIn::SetFieldMode(int32_t mode, float a, float b) {
  if (log) log->Add("SetFieldMode(%d,%g,%g)", mode, a, b);
}

void CMEffectMngStandIn::SetRecord(int32_t chapter, int32_t progress, int32_t on) {
  if (log) log->Add("SetRecord(%d,%d,%d)", chapter, progress, on);
}

void CMEffectMngStandIn::CreateKind291() {
  if (log) log->Add("CreateKind291()");
}

void CMEffectMngStandIn::StopSpellEffects() {
  if (log) log->Add("StopSpellEffects()");
}

void CMEffectMngStandIn::Update() {
  if (log) log->Add("Effects.Update");
}

void CMEffectMngStandIn::SetFocusPos(const float* colour) {
  // Keeps the address, not the values: the caller's array has to outlive any read through focus.
  focus = colour;
  if (log) log->Add("Effects.SetFocusPos");
}

void CMEffectMngStandIn::CreateMapEffects(int32_t mapNo, int32_t areaId) {
  if (log) log->Add("Effects.CreateMapEffects(%d,%d)", mapNo, areaId);
}

// Empties the effect list alone; glows stay, and the serial counter runs on so that old handles
// match no later effect.
void CMEffectMngStandIn::ClearAll() {
  for (CTEffect* e : effects_) delete e;
  effects_.clear();
  if (log) log->Add("Effects.ClearAll");
}

void CMEffectMngStandIn::DrawModelEffects1(VtgPacket*) {
  if (log) log->Add("Effects.DrawModelEffects1");
}

void CMEffectMngStandIn::DrawModelEffects2(VtgPacket*) {
  if (log) log->Add("Effects.DrawModelEffects2");
}

void CMEffectMngStandIn::Draw(VtgContext*) {
  if (log) log->Add("Effects.Draw");
}

// Same removal as StopEffect but unlogged, as this stands for an effect finishing by itself.
void CMEffectMngStandIn::EndEffect(CTEffect* effect) {
  auto it = std::find(effects_.begin(), effects_.end(), effect);
  if (it == effects_.end()) return;
  effects_.erase(it);
  delete effect;
}

void CMEffectMngStandIn::EndGlow(const CMGlowHandle& h) {
  auto it = std::find(glows_.begin(), glows_.end(), static_cast<Glow*>(h.particle));
  if (it == glows_.end()) return;
  delete *it;
  glows_.erase(it);
}

namespace {
CMEffectMngStandIn* g_effectMng = nullptr;
CMCallLog* g_newLog = nullptr;
}  // namespace

void SetEffectMngStandInLog(CMCallLog* log) { g_newLog = log; }

CMEffectMngStandIn* CreateEffectMngStandIn() {
  // A repeated call publishes the existing manager again, and that one keeps the log it was made
  // with.
  if (!g_effectMng) {
    g_effectMng = new CMEffectMngStandIn;
    g_effectMng->log = g_newLog;
  }
  SetEffectMng(g_effectMng);
  return g_effectMng;
}

void DestroyEffectMngStandIn() {
  // Unpublished before the delete, so that nobody can fetch a manager that is already gone.
  SetEffectMng(nullptr);
  delete g_effectMng;
  g_effectMng = nullptr;
}
