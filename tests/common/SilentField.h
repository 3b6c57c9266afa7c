// A field that has nothing and does nothing: settled, no enemy about,
// nothing to find, no map, light, wall, filter, pack or model of its own,
// and no point reaches the screen. Over the field interface or one built on
// it: the field play stand-in, and the tool's runs that play without a field.
#pragma once

#include <cstdint>

#include "iface/COFieldProc.h"

// A field at rest: settled, no enemy about, nothing to find, no map window.
template <class Base>
class FieldAtRestOf : public Base {
 public:
  // True from the first call, so code that waits for the field to settle goes on without any
  // update.
  bool IsSettled() override { return true; }
  bool HasActiveEnemies() override { return false; }
  int32_t CountAlertedEnemies() override { return 0; }
  CTObj* FindObjectByKind(uint32_t) override { return nullptr; }
  CMWindow* GetNaviMapWindow() override { return nullptr; }
  // The chain is dropped, not stored, so nothing here ever reads or frees the caller's pictures.
  void SetPictureChain(CMPictureLink*) override {}
};

// A field with nothing in it: no floor moves, no point reaches the screen,
// nothing is hit or found, and no wall, effect slot, light or model is made.
template <class Base>
class FieldOfNothingOf : public Base {
 public:
  bool IsFloorMoving() override { return false; }
  bool WorldToScreen(float, float, float, int32_t*, int32_t*, float*) override { return false; }
  float GetScreenFilterLevel() override { return 0.0f; }
  bool GroundHit(const VtgVector&, const VtgVector&, VtgVector*) override { return false; }
  bool QueryModelsPoint(uint32_t, const VtgVector&, const VtgVector&, VtgVector*) override { return false; }
  uint32_t* CreateWall(const VtgVector&, const VtgVector&, int32_t) override { return nullptr; }
  int32_t AddEffectSlot(void*) override { return 0; }
  int32_t RemoveEffectSlot(void*) override { return 0; }
  bool SetLightDirColour(int32_t, float, float, float, float, float, float) override { return false; }
  bool SetAmbientLight(int32_t, int32_t, float) override { return false; }
  bool IsMapPartVisible(int32_t) override { return false; }
  const VtgMatrix* GetMapPartNodeMatrix(int32_t, const char*) override { return nullptr; }
  void* AddCollisionModel(const VtgMatrix*, const void*) override { return nullptr; }
  bool AdoptModelEffect(CTEffectModel*, int32_t) override { return false; }
  VtgVector* GetEffectFocus() override { return nullptr; }
  void SetDrawHook(void (*)(VtgPacket*)) override {}
  VtgModelFile* GetMapPartModel(int32_t) override { return nullptr; }
  CTObj* AddPlacedModel(const char*, const VtgVector&, const VtgVector&, const VtgVector&) override { return nullptr; }
  CTObj* AddStonePillar(const VtgVector&, const VtgVector&) override { return nullptr; }
};

// Besides at rest, and every setting and request taken without a word.
template <class Base>
class SilentFieldOf : public FieldOfNothingOf<FieldAtRestOf<Base>> {
 public:
  void SetSecondProjectionScale(float) override {}
  void SetMainProjectionScale(float) override {}
  void SelectLightA(int32_t) override {}
  void SetLightColorA(int32_t, const VtgVector&) override {}
  void SetLightColor2A(int32_t, const VtgVector&) override {}
  void SetActiveLightColorA(const VtgVector&) override {}
  void SelectLightB(int32_t) override {}
  void SetLightColorB(int32_t, const VtgVector&) override {}
  void SetLightColor2B(int32_t, const VtgVector&) override {}
  void SetActiveLightColorB(const VtgVector&) override {}
  void SetResult(int32_t) override {}
  void SetScreenFilterTarget(float, float) override {}
  void MarkScreenEffectDrawn() override {}
  void SetAmbientTarget(const VtgVector&) override {}
  void SetScreenFilterLevel(float) override {}
  void SetScreenShake(float, float, float) override {}
  void LoadCharacterPack(int32_t) override {}
  void SetLightOverride(uint8_t) override {}
  void ScaleWorkingLight(float) override {}
  void BindModelLight(VtgPacket*, uint8_t, float, float) override {}
  void ClearRequestWord() override {}
  void SetAmbientLevel(float) override {}
  void SetScreenFilterKind(int32_t) override {}
  void SetScreenFilterParameter(float) override {}
  void SetScreenFilterSortKey(float) override {}
  void ForceScreenFilterPass() override {}
  void SetScreenCentreY(float) override {}
  void SetMapPartAlpha(int32_t, float) override {}
  void SetMapPartShade(int32_t, uint8_t, float) override {}
  void SwitchFogOff(const VtgVector&) override {}
  void SetCollisionRelease(void*, int32_t) override {}
  void EndPlacedModel(CTObj*) override {}
};
