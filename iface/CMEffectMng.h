// The effect manager and its effects as the event effect holders drive them.
// The effects subsystem implements them and publishes the manager while it
// exists.
//
// The manager ends finished effects itself, so a caller that keeps an effect
// across steps keeps a handle: the effect's address and the serial number
// the manager gave it. A handle is alive while the manager's list holds that
// address with that serial, so an effect made later at the same address is
// never taken for the old one, and asking reads no freed memory.
#pragma once

#include <cstddef>
#include <cstdint>

struct VtgContext;
struct VtgPacket;
struct VtgVector;
class CMPackage;
class CMPictureList;
class CTEffectEmitter;  // the particles' emitter
struct VtgMatrix;

// The base of every effect: it owns at most one emitter and lets it run.
// What touches the emitter is the effects subsystem's (effects/CTEffect.cpp),
// bound here by the code that gives an effect its emitter.
class CTEffect;
struct CTEffectBody {
  static void Release(CTEffect* e);
  static int32_t Update(CTEffect* e);
  static void SetPosition(CTEffect* e, const VtgVector* pos);
  static void DetachPointsIn(CTEffect* e, const void* begin, size_t size);
  static void Stop(CTEffect* e);
};
struct CTEffectBodyHooks {
  void (*release)(CTEffect*) = nullptr;
  int32_t (*update)(CTEffect*) = nullptr;
  void (*setPosition)(CTEffect*, const VtgVector*) = nullptr;
  void (*detachPointsIn)(CTEffect*, const void*, size_t) = nullptr;
  void (*stop)(CTEffect*) = nullptr;
};
void BindEffectBody(const CTEffectBodyHooks& hooks);

class CTEffect {
 public:
  CTEffect() = default;
  CTEffect(const CTEffect&) = delete;
  CTEffect& operator=(const CTEffect&) = delete;
  // Leaves the parent emitter's child list while that emitter is active,
  // then deletes the emitter (its particles with it).
  virtual ~CTEffect();
  // One logic step: 0 running, 1 finished, 2 finished and the spell pause
  // ends.
  virtual int32_t Update();
  // The emitter and every child's emitter move to *pos.
  virtual void SetPosition(const VtgVector* pos);
  // Empty in most effects; the one that overrides it moves its emitter.
  virtual void OnHook4(const VtgVector& delta) { (void)delta; }
  virtual void OnHook5(float value) { (void)value; }
  virtual int32_t OnHook6() { return 0; }
  virtual bool IsEnd() { return finished_ != 0; }
  // Everything of this effect that follows a point inside [begin, begin +
  // size) follows a copy the effect keeps instead (its own emitter and
  // particles here; classes that keep more points add theirs).
  virtual void DetachPointsIn(const void* begin, size_t size);
  // The emitter stops emitting and its particles live out their lives;
  // without an emitter the effect is finished at once.
  void Stop();

  uint32_t GetSerial() const { return serial_; }
  void SetSerial(uint32_t serial) { serial_ = serial; }
  int32_t GetKind() const { return kind_; }
  void SetKind(int32_t kind) { kind_ = uint16_t(kind); }
  CTEffectEmitter* GetEmitter() const { return m_pEmitter; }
  // The copy of a point kept for the effect's whole life.
  VtgVector* GetHeldPoint() { return reinterpret_cast<VtgVector*>(held_); }

  // The emitter the effect owns (null for effects without one), and the
  // emitter whose sequencer created the effect: an effect that ends before
  // that parent tells it with RemoveChild.
  CTEffectEmitter* m_pEmitter = nullptr;
  CTEffectEmitter* m_pParentEmitter = nullptr;

 protected:
  int32_t lastStep_ = 0;
  uint8_t finished_ = 0;
  uint16_t kind_ = 0;
  uint32_t serial_ = 0;  // set once by the manager that creates it, never 0
  alignas(16) float held_[4] = {};

 private:
  friend struct CTEffectBody;
};

// The bend effect (kind 151).
class EKE_Bend : public CTEffect {
 public:
  // amount := 4 x value; its emitters follow it.
  virtual void SetBendAmount(float value) = 0;
};

// The scenery effect (kind 71) event scripts steer: mode bytes, a flag, a
// word, its models and its palette.
class DUV_Irizeraduz : public CTEffect {
 public:
  virtual void SetModeByte(uint8_t mode) = 0;
  virtual void SetFlagByte(uint8_t flag) = 0;
  virtual void SetWord(int32_t value) = 0;
  virtual void SetModelsFlag(bool on) = 0;
  // True: only part 2 of its model is shown; false: every part.
  virtual void IsolatePart2(bool on) = 0;
  // The 256-entry working palette := the saved one.
  virtual void RestorePalette() = 0;
  // The second mode byte, its counter back to 0.
  virtual void SetSecondMode(uint8_t mode) = 0;
  virtual bool HasOverlayModel() = 0;
  virtual void CreateOverlayModel() = 0;
};

struct CMEffectHandle {
  CTEffect* effect = nullptr;
  uint32_t serial = 0;
};

// A glow particle, opaque to its owner: it only switches it off.
struct CMGlowHandle {
  void* particle = nullptr;
  uint32_t serial = 0;
};

class CMEffectMng {
 public:
  virtual ~CMEffectMng() = default;
  // The manager over an effect data package and its pictures, through the
  // factory the start-up binds; null while none is bound. Create publishes
  // it for Get, Destroy deletes it.
  static CMEffectMng* Create(CMPackage* effectPackage, CMPictureList* pictures);
  static void Destroy();
  static CMEffectMng* Get();  // null while none exists
  static bool Exists();
  // The effect may keep reading the position (4 floats) by address: the
  // caller keeps it alive as long as the effect. attachNode names the node
  // its emitter sits on, or null. Null while effect creation is switched
  // off and for the kinds that make no effect here.
  virtual CTEffect* CreateEffect(int32_t kind, const VtgVector* position, const void* attachNode) = 0;
  // From an owner's matrix (its translation column is the position); null
  // owner only for the kinds that take none.
  virtual CTEffect* CreateEffectEx(int32_t kind, const VtgMatrix* owner, const void* param) = 0;
  // The same for a temporary point or matrix: the effect keeps a copy for
  // its whole life.
  virtual CTEffect* CreateEffectAt(int32_t kind, const VtgVector& position) = 0;
  virtual CTEffect* CreateEffectExAt(int32_t kind, const VtgMatrix& owner) = 0;
  // Whatever follows a point inside the range follows a copy its effect
  // holds: objects that lend effects points into themselves call it as
  // they go.
  virtual void DetachPointsIn(const void* begin, size_t size) = 0;
  // The effect viewer's test object for a name typed into its menu, owned
  // by the caller (not listed): it steps it and deletes it when its Update
  // returns 1. Null while no effects are built.
  virtual CTEffect* CreateTestEffect(const char* name) = 0;
  // Stops `count` effects of the kind after passing over `skip` of them
  // (count 0: all of them). Stopped effects finish by themselves.
  virtual void StopKind(int32_t kind, uint16_t count, uint16_t skip) = 0;
  // The world held still: 1 paused, 2 held by a spell until its Update
  // returns 2; every effect but kinds 156 to 220 freezes meanwhile.
  virtual void Pause() = 0;
  virtual int32_t GetPause() = 0;
  virtual void SetEnabled(uint8_t on) = 0;
  // As CreateEffect, the new effect's emitter handed the attach reference
  // of the emitter that asks (its sequencer's child effects).
  virtual CTEffect* CreateEffectAttached(int32_t kind, const VtgVector* position, const VtgVector* attach) = 0;
  // A sphere attack of the living bankou boss: 1 when it struck something,
  // 0 when it did not or no such boss lives.
  virtual int32_t AttackAsBoss(const VtgVector& position, float radius, int32_t hitType) = 0;
  // Nothing when the effect is no longer in the manager's list.
  virtual void StopEffect(CTEffect* effect) = 0;
  virtual bool IsAlive(const CMEffectHandle& handle) = 0;
  // A glow following the two points (kept by address); null particle when
  // none was made.
  virtual CMGlowHandle SpawnGlowParticle(const VtgVector* from, const VtgVector* to, float scale) = 0;
  // Sets the glow's active word to 0, so it ends; nothing when it has ended.
  virtual void SwitchOffGlow(const CMGlowHandle& handle) = 0;
  // A sound the effects keep until StopEffectSound: in 3D at the position,
  // or unplaced at the volume without one; -1 without a field or when it
  // did not start. Stopping a handle not in the list does nothing.
  virtual int32_t PlayEffectSound(int32_t id, const VtgVector* position, float volume) = 0;
  virtual void StopEffectSound(int32_t handle) = 0;
  // What event scripts ask of the manager besides their own effects. While
  // a field exists, mode 0 or 1 becomes the manager's mode byte and the two
  // values the field's.
  virtual void SetFieldMode(int32_t mode, float a, float b) = 0;
  virtual void SetRecord(int32_t chapter, int32_t progress, int32_t on) = 0;
  // The effect of kind 71, or null while none lives.
  virtual DUV_Irizeraduz* GetSceneryEffect() = 0;
  virtual void CreateKind291() = 0;
  virtual void StopSpellEffects() = 0;
  // What the field asks each step and at its start and end: the colour the
  // effects light toward (read by address), the map's own effects, and
  // every effect deleted before the manager goes.
  virtual void Update() = 0;
  virtual void SetFocusPos(const float* colour) = 0;
  virtual void CreateMapEffects(int32_t mapNo, int32_t areaId) = 0;
  virtual void ClearAll() = 0;
  // The field's draw: the model effects of the first list (with the
  // background) and the second, the rest of the effects, and whether the
  // effects ask for the after-image.
  virtual void DrawModelEffects1(VtgPacket* packet) = 0;
  virtual void DrawModelEffects2(VtgPacket* packet) = 0;
  virtual void Draw(VtgContext* context) = 0;
  virtual int32_t GetAfterImageRequest() = 0;
  // The particles' gates: 3D particles move only while effects are enabled,
  // and while paused only those that keep running do.
  virtual bool IsEnabled() = 0;
  virtual bool IsPaused() = 0;
};
// The same gates asked of whichever manager is published: with none, effects
// run and nothing is paused.
inline bool EffectMngEnabled() {
  CMEffectMng* m = CMEffectMng::Get();
  return !m || m->IsEnabled();
}
inline bool EffectMngPaused() {
  CMEffectMng* m = CMEffectMng::Get();
  return m && m->IsPaused();
}
// The effects subsystem publishes its manager here.
void SetEffectMng(CMEffectMng* mng);

using CMEffectMngCreate = CMEffectMng* (*)(CMPackage* effectPackage, CMPictureList* pictures);
using CMEffectMngDestroy = void (*)();
void BindEffectMng(CMEffectMngCreate create, CMEffectMngDestroy destroy);
