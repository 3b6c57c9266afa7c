// The field (the 3D map in play) and its map data holder as the event
// system asks them. The field subsystem implements them and publishes the
// current field; the field game process owns the holder.
#pragma once

#include <cstdint>

struct VtgMatrix;
struct VtgPacket;
struct VtgVector;
struct VtgModelFile;
class CMPictureList;
class CMWindow;
class CTObj;
class CTEffectModel;

// One link of the chain of picture lists the field's models take their
// pictures from; the holder of a link owns it.
struct CMPictureLink {
  CMPictureList* pictures = nullptr;
  CMPictureLink* next = nullptr;
};

class COFieldProc {
 public:
  virtual ~COFieldProc() = default;
  // True while the field's end word is 0.
  virtual bool IsSettled() = 0;
  virtual bool HasActiveEnemies() = 0;
  virtual int32_t CountAlertedEnemies() = 0;
  // True while a lift's floor carries the actors: a still actor moves too.
  virtual bool IsFloorMoving() = 0;
  // The first placed object of that parameter kind, or null.
  virtual CTObj* FindObjectByKind(uint32_t kind) = 0;
  // The navigation map window; null while it has none.
  virtual CMWindow* GetNaviMapWindow() = 0;
  virtual void SetPictureChain(CMPictureLink* head) = 0;
  // Projects a world point (x, y, z, 0) with the view: screen x and y from
  // the centre and the projection's third component. False while the field
  // has no view; the sound manager then leaves its sounds centred.
  virtual bool WorldToScreen(float x, float y, float z, int32_t* sx, int32_t* sy, float* w) = 0;
  // The settings event scripts change; a field without them ignores them.
  virtual void SetSecondProjectionScale(float scale) = 0;
  virtual void SetMainProjectionScale(float scale) = 0;
  // Light set A lights the models, set B the late-drawn objects.
  virtual void SelectLightA(int32_t i) = 0;
  virtual void SetLightColorA(int32_t i, const VtgVector& colour) = 0;
  virtual void SetLightColor2A(int32_t i, const VtgVector& colour) = 0;
  virtual void SetActiveLightColorA(const VtgVector& colour) = 0;
  virtual void SelectLightB(int32_t i) = 0;
  virtual void SetLightColorB(int32_t i, const VtgVector& colour) = 0;
  virtual void SetLightColor2B(int32_t i, const VtgVector& colour) = 0;
  virtual void SetActiveLightColorB(const VtgVector& colour) = 0;
  // The word the field's step returns to the field game process (1: the
  // player has reached a map exit).
  virtual void SetResult(int32_t code) = 0;
  // What the effects ask of the field: the screen filter's target level and
  // approach rate, and the mark that a full-screen effect drew this frame.
  virtual void SetScreenFilterTarget(float target, float rate) = 0;
  virtual void MarkScreenEffectDrawn() = 0;
  // The filter's current level (the bosses' scenes wait for it to fall).
  virtual float GetScreenFilterLevel() = 0;
  // The spells' hold on the scene: the ambient colour's target (approached
  // by 2% a drawn frame), the filter's current level, and the vertical
  // screen shake (amplitude losing 0.06 a drawn frame, phase, phase speed).
  virtual void SetAmbientTarget(const VtgVector& tint) = 0;
  virtual void SetScreenFilterLevel(float level) = 0;
  virtual void SetScreenShake(float amplitude, float phase, float speed) = 0;
  // Whether a step from the point meets the ground; where, when it does.
  virtual bool GroundHit(const VtgVector& from, const VtgVector& step, VtgVector* hit) = 0;
  // The map's models of the mask met by the segment from the point along the
  // step: the nearest hit point, when there is one.
  virtual bool QueryModelsPoint(uint32_t mask, const VtgVector& from, const VtgVector& step, VtgVector* hit) = 0;
  // Loads character n's weapon package (a number outside the field's table
  // loads nothing); a field without the table does nothing.
  virtual void LoadCharacterPack(int32_t character) = 0;
  // A wall record put into the hit list at the point, facing the normal: the
  // record's flag word (bit 0 active: clearing it makes the field drop the
  // record), or null when none was made.
  virtual uint32_t* CreateWall(const VtgVector& point, const VtgVector& normal, int32_t kind) = 0;
  // The scenery's light records in the field's four effect slots: 1 when
  // the record was put in or taken out, 0 when all are taken or it was not in.
  virtual int32_t AddEffectSlot(void* object) = 0;
  virtual int32_t RemoveEffectSlot(void* object) = 0;
  // The scenery lights: light i's direction and colour, the ambient setting
  // and the flicker override; false for what the field refuses.
  virtual bool SetLightDirColour(int32_t i, float x, float y, float z, float r, float g, float b) = 0;
  virtual bool SetAmbientLight(int32_t enable, int32_t count, float level) = 0;
  virtual void SetLightOverride(uint8_t on) = 0;
  // The working light vector and colour := factor x the base ones (1
  // restores them).
  virtual void ScaleWorkingLight(float factor) = 0;
  // The main map's background parts 0..7: whether part i is there and shown,
  // and the world matrix of one of its nodes (null without the part or node).
  virtual bool IsMapPartVisible(int32_t i) = 0;
  virtual const VtgMatrix* GetMapPartNodeMatrix(int32_t i, const char* node) = 0;
  // A map collision record (kind 14) following the owner matrix, appended
  // to the hit list; null for no collision data. The record begins with its
  // flag word: bit 0 active (cleared, the field drops the record), bit 4 off.
  virtual void* AddCollisionModel(const VtgMatrix* owner, const void* collision) = 0;
  // Takes the model effect over into the first (0) or second (1) object
  // list; false leaves it with the caller.
  virtual bool AdoptModelEffect(CTEffectModel* model, int32_t list) = 0;
  // A model effect's light for its draw: mode 0 its own brightness, 1 the
  // field's ambient light, with its alpha.
  virtual void BindModelLight(VtgPacket* packet, uint8_t mode, float brightness, float alpha) = 0;
  // The effects' request word and their focus point (null: no field).
  virtual void ClearRequestWord() = 0;
  virtual VtgVector* GetEffectFocus() = 0;
  // The hook drawn once a frame before the scene (a boss's off-screen pass);
  // null removes it.
  virtual void SetDrawHook(void (*hook)(VtgPacket* packet)) = 0;

  // A boss's arena scene. The ambient light at (level, level, level); the
  // screen filter's kind, parameter (its grey), sort key and a pass forced
  // for the frame; the screen centre's height (1912 at rest).
  virtual void SetAmbientLevel(float level) = 0;
  virtual void SetScreenFilterKind(int32_t kind) = 0;
  virtual void SetScreenFilterParameter(float value) = 0;
  virtual void SetScreenFilterSortKey(float key) = 0;
  virtual void ForceScreenFilterPass() = 0;
  virtual void SetScreenCentreY(float y) = 0;
  // The main map's background parts 0..7 (-1 the sky): alpha, the in-shadow
  // byte with the brightness, and the model (null without the part).
  virtual void SetMapPartAlpha(int32_t i, float alpha) = 0;
  virtual void SetMapPartShade(int32_t i, uint8_t inShadow, float brightness) = 0;
  virtual VtgModelFile* GetMapPartModel(int32_t i) = 0;
  // No fog from now on; the screen cleared to the colour.
  virtual void SwitchFogOff(const VtgVector& background) = 0;
  // A record of AddCollisionModel released once the flag is set (positive
  // a game flag, negative a defeat flag).
  virtual void SetCollisionRelease(void* record, int32_t word) = 0;
  // A model of the package chain placed in the object list (null when the
  // chain lacks it); ending it makes the field remove it.
  virtual CTObj* AddPlacedModel(const char* name, const VtgVector& at, const VtgVector& rotation, const VtgVector& scale) = 0;
  virtual void EndPlacedModel(CTObj* object) = 0;
  // A stone pillar rising from the point by itself (null without its model).
  virtual CTObj* AddStonePillar(const VtgVector& at, const VtgVector& scale) = 0;
};

// The current field, null while none exists.
COFieldProc* GetFieldProc();
void SetFieldProc(COFieldProc* field);

class CMMapLocation {
 public:
  virtual ~CMMapLocation() = default;
  virtual int32_t GetMapNumber() = 0;
  virtual int16_t GetTownIndex() = 0;
  virtual void SetTownIndex(int16_t index) = 0;
};

class CMMapData {
 public:
  virtual ~CMMapData() = default;
  virtual CMMapLocation* GetLocation() = 0;
  // Bit 7 of the flag word: an event has the HUD shown.
  virtual uint8_t GetFlag7() = 0;
  virtual void SetFlag7(uint8_t on) = 0;
  // The picture lists of the event, map and resident packs, linked in that
  // order; the head, or null.
  virtual CMPictureLink* BuildPictureChain() = 0;
  // The flag word (bit n: SetFlagN), or null while the holder keeps none.
  virtual uint32_t* GetFlags() = 0;
  // A value events keep for the current map.
  virtual void SetEventWord(int16_t value) = 0;
  virtual int16_t GetEventWord() = 0;
};
