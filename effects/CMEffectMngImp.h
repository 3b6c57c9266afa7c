// The effect manager: every running effect, the model effects, the effect
// sounds, the two full-screen post effects and the small services effects
// ask of the rest of the game.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTEffectModel;
struct VtgModelFile;

class CMEffectMngImp final : public CMEffectMng {
 public:
  CMEffectMngImp(CMPackage* package, CMPictureList* pictures);
  ~CMEffectMngImp() override;
  CMEffectMngImp(const CMEffectMngImp&) = delete;
  CMEffectMngImp& operator=(const CMEffectMngImp&) = delete;

  // The manager that exists when it is this class, else null.
  static CMEffectMngImp* Instance();

  void Reset();
  void Update() override;
  void DrawModelEffects1(VtgPacket* packet) override;
  void DrawModelEffects2(VtgPacket* packet) override;
  void Draw(VtgContext* context) override;

  CTEffect* CreateEffectEx(int32_t kind, const VtgMatrix* owner, const void* param) override;
  CTEffect* CreateEffect(int32_t kind, const VtgVector* pos, const void* attachNode) override;
  CTEffect* CreateEffectAttached(int32_t kind, const VtgVector* pos, const VtgVector* attach) override {
    return CreateEffect(kind, pos, attach);
  }
  CTEffect* CreateEffectAt(int32_t kind, const VtgVector& pos) override;
  CTEffect* CreateTestEffect(const char* name) override;
  CTEffect* CreateEffectExAt(int32_t kind, const VtgMatrix& owner) override;
  void DetachPointsIn(const void* begin, size_t size) override;
  // Lists an effect made elsewhere (owned from now on), as the kinds'
  // classes are listed; the kind is written into it.
  CTEffect* AddEffect(CTEffect* effect, int32_t kind) { return Adopt(effect, kind); }
  // The "create" trace line of an effect made outside an update (inside
  // one the list already traces it).
  void TraceCreate(int32_t kind) {
    if (!updating_) Trace("create %d", kind);
  }
  // Mode 0 the own first list; 1 the field's second object list, or the own
  // second list without a field; 2 the field's first and 3 and above its
  // second, translucent only, null without a field. Null for a name the
  // package chain does not hold.
  CTEffectModel* CreateModelEffect(const char* name, uint8_t mode);
  CTEffectModel* CreateModelEffect2(const char* name, const char* const* motionNames, uint8_t toField);
  CTEffectModel* PlaceModelEffect(CTEffectModel* model, uint8_t mode);
  // A model effect over model data the caller already has (tests, tools).
  CTEffectModel* AddModelEffect(VtgModelFile* model, uint8_t list);
  void StopKind(int32_t kind, uint16_t count, uint16_t skip) override;
  void StopEffect(CTEffect* effect) override;
  int32_t StopEffectNoResult(CTEffect* effect);
  bool IsAlive(const CMEffectHandle& handle) override;
  void ClearAll() override;
  void CreateMapEffects(int32_t mapNo, int32_t areaId) override;

  void SetPackage(CMPackage* chain) { package_ = chain; }
  CMPackage* GetPackage() const { return package_; }
  CMPictureList* GetPictures() const { return pictures_; }
  void SetCounter(int32_t n) { counter_ = n; }
  void AddCounter(int32_t n) { counter_ += n; }
  int32_t GetCounter() const { return counter_; }
  void Pause() override;
  bool IsPaused() override { return pause_ != 0; }
  int32_t GetPause() override { return pause_; }
  void SetFocusPos(const float* pos) override { focusPos_ = const_cast<float*>(pos); }
  float* GetFocusPos() const { return focusPos_; }
  void CopyToFocusPos(const VtgVector* v);
  void AddToFocusPos(const VtgVector* v);
  // The kind's emitter from the effect script database; null without one.
  CTEffectEmitter* CreateEmitterForKind(int32_t kind);

  int32_t PlayEffectSound(int32_t seId, const VtgVector* pos, float volume) override;
  int32_t PlayEffectSoundAt(int32_t seId, VtgVector* pos, float volume);
  void SetEffectSoundPosition(int32_t handle, const VtgVector* pos);
  void StopEffectSound(int32_t handle) override;
  size_t GetSoundCount() const { return sounds_.size(); }

  void SetScreenFilter(int32_t mode, float target, float rate);
  void SetFieldMode(int32_t mode, float a, float b) override { SetScreenFilter(mode, a, b); }
  void SetFilterMode(uint8_t mode) { filterMode_ = mode; }
  // The spells' writes to the field, traced; nothing without a field.
  void SetAmbientTint(const VtgVector& tint);
  void SetFilterLevel(float level);
  void SetFieldShake(float amplitude, float phase, float speed);
  // The field's collision record of the named model, following owner; null
  // without a field or the data.
  void* AddCollisionModel(const VtgMatrix* owner, const char* name);
  void ClearFieldWord();
  void SetFieldFocus(const VtgVector* v);
  VtgVector* GetFieldFocus();
  // A step from pos that meets the field's ground leaves the point in
  // GetHitResult; false without a field.
  bool GroundHitTest(const VtgVector* pos, const VtgVector* step);
  uint8_t GetFilterMode() const { return filterMode_; }
  // The scene byte a scripted effect sets while its scene runs (the map-24
  // ledge jump waits for it).
  void SetSceneFlag(uint8_t on) { sceneFlag_ = on; }
  bool IsSceneFlagSet() const { return sceneFlag_ != 0; }
  // The player's hit reaction round pos (the player's own position when
  // null), then Pause.
  void NotifyPlayer(const VtgVector* pos, float radius, int32_t power);
  void SetDistortion(uint8_t on);
  // The two levels of the distortion ramp as the last Draw left them.
  int32_t GetDistortionLevel() const { return distortionA_; }
  void CreateFogBox(const VtgVector* pos, const VtgVector* extent, uint16_t life, float rate);
  void CreateEmitterAt(const VtgVector* a, const VtgVector* extent, const VtgVector* b, uint16_t count, float size,
                       float f);
  void SetScreenEffect(int8_t mode) { screenEffectMode_ = mode; }
  void SetScreenEffectLevel(uint8_t level) { screenEffectLevel_ = level; }
  void AddScreenEffectLevel(uint8_t level) { screenEffectLevel_ = uint8_t(screenEffectLevel_ + level); }
  void SetScreenEffectOn(bool on) { SetScreenEffectLevel(on ? 1 : 0); }
  bool IsScreenEffectOn() const { return screenEffectLevel_ != 0; }
  CTEffect* GetEventEffect() const { return eventEffect_; }
  void SetEventEffect(CTEffect* effect) { eventEffect_ = effect; }
  DUV_Irizeraduz* GetSceneryEffect() override;
  bool IsOnScreen(const VtgVector* pos);
  // A warm field light from the direction, with the ambient setting that
  // counts it; nothing without a field.
  void AddEffectLight(const VtgVector* dir);
  void StopSpellEffects() override;
  void CreateKind291() override { PlayMapSound(); }
  void PlayMapSound();
  int32_t GetMapNo() const { return mapNo_; }
  void SetEnabled(uint8_t on) override { enabled_ = on; }
  bool IsEnabled() override { return enabled_ != 0; }
  const VtgVector* GetPlayerPosition();
  VtgVector* GetHitResult() { return &hitResult_; }
  VtgVector* GetScratchVector() { return &scratch_; }
  bool TestEventFlag(int32_t flag);
  // The process manager's fader.
  void FadeInFromWhite();
  void FadeOutToWhite();
  void SetRecord(int32_t a, int32_t b, int32_t flag) override;
  uint8_t GetRecordFlag() const { return recordFlag_; }
  int32_t GetAfterImageRequest() override { return recordFlag_; }

  CMGlowHandle SpawnGlowParticle(const VtgVector* pos, const VtgVector* follow, float scale) override;
  void SwitchOffGlow(const CMGlowHandle& handle) override;

  size_t CountEffects() const;
  // The n-th live effect in list order, null past the end.
  CTEffect* EffectAt(size_t n) const;
  size_t CountModels(int32_t list) const { return list == 1 ? models1_.size() : models2_.size(); }

  // What the effects asked of the rest of the game, one word and its
  // arguments a call (the effect tool prints them).
  std::function<void(const std::string&)> trace;
  // Each Update result, and each effect as it is deleted.
  std::function<void(CTEffect*, int32_t)> onResult;
  std::function<void(CTEffect*)> onEnd;
  // The living bankou boss's sphere attack, bound by the boss while it lives.
  std::function<int32_t(const VtgVector&, float, int32_t)> bossAttack;
  int32_t AttackAsBoss(const VtgVector& position, float radius, int32_t hitType) override {
    return bossAttack ? bossAttack(position, radius, hitType) : 0;
  }

 private:
  struct Sound {
    int32_t handle;
    VtgVector pos;  // w: distance pair, -1 for a plain sound
  };
  CTEffect* Adopt(CTEffect* effect, int32_t kind);
  void Remove(size_t i);
  void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));

  CMPackage* package_ = nullptr;
  CMPictureList* pictures_ = nullptr;
  int32_t pause_ = 0;
  std::vector<CTEffect*> effects_;  // null: removed during the pass
  std::vector<CTEffectModel*> models1_, models2_;
  std::vector<Sound> sounds_;
  int32_t counter_ = 128;
  float* focusPos_ = nullptr;
  uint8_t filterMode_ = 0;
  uint8_t sceneFlag_ = 0;
  uint8_t distortionOn_ = 0;
  int32_t distortionFrame_ = 0;
  int32_t distortionA_ = 0, distortionB_ = 0;
  int8_t screenEffectMode_ = -1;
  uint8_t screenEffectLevel_ = 0;
  CTEffect* eventEffect_ = nullptr;
  VtgVector hitResult_{};
  VtgVector scratch_{};
  int32_t mapNo_ = 0;
  uint8_t enabled_ = 1;
  int32_t lightCount_ = 0;
  int32_t recordA_ = 0, recordB_ = 0;
  uint8_t recordFlag_ = 0;
  uint32_t nextSerial_ = 1;
  int32_t updating_ = 0;
};

// The binding the start-up hands to BindEffectMng.
CMEffectMng* CreateEffectMngImp(CMPackage* package, CMPictureList* pictures);
void DestroyEffectMngImp();
