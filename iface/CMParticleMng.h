// The particle manager as the field makes, steps and ends it. The particle
// subsystem implements it and binds its factory; while nothing is bound the
// field runs without particles.
#pragma once

#include <cstdint>

struct VtgCamera;
struct VtgPacket;
struct VtgVector;
class CMDebugText;
class CMPictureList;
struct CMSprite2D;

class CMParticleMng {
 public:
  virtual ~CMParticleMng() = default;
  // The manager over the texture-name list (names, count), the pictures and
  // the camera's direction and eye (read by address each frame), with a
  // pool of capacity particles; null while no factory is bound. Create
  // publishes it for Get, Destroy deletes it.
  static CMParticleMng* Create(const void* names, int32_t count, CMPictureList* pictures,
                               const VtgVector* viewDirection, const VtgVector* eye, int32_t capacity);
  static void Destroy();
  static CMParticleMng* Get();  // null while none exists
  // The field that made it: its particles end with that field.
  virtual void SetOwnerTag(const void* owner) = 0;
  virtual void Update() = 0;
  // The field's draw passes: the scene camera, the 3D passes 1 (with the
  // sky), 3 (translucent), the plain 3D list and pass 2 (late lights), the
  // 2D layers 0..2, and the debug overlay's lines.
  virtual void SetDrawMode(VtgCamera* camera) = 0;
  virtual void Draw3DPass1(VtgPacket* packet) = 0;
  virtual void Draw3DPass3(VtgPacket* packet) = 0;
  virtual void Draw3D(VtgPacket* packet, int32_t pass) = 0;
  virtual void Draw3DPass2(VtgPacket* packet) = 0;
  // The menu model's own pass: its particles step and draw with the draw
  // flag it sets around the step, under its window's camera.
  virtual void SetDrawFlag(int32_t flag) = 0;
  virtual void Draw3DPass4(VtgPacket* packet) = 0;
  virtual void Draw2D(VtgPacket* packet, int32_t layer) = 0;
  virtual void DebugPrint(CMDebugText* text) = 0;
  // The effect viewer's mode byte, which the effects read.
  virtual void SetViewerMode() = 0;
  // How many particles the 3D and the 2D list hold.
  virtual uint32_t Count3D() = 0;
  virtual uint32_t Count2D() = 0;
  // A reset screen sprite (white, nothing set), drawn with the 2D layers;
  // null when the manager has no room for another.
  virtual CMSprite2D* NewScreenSprite() = 0;
  // The texture set of a registered picture name (linear search of the
  // texture-name table), -1 when absent.
  virtual int32_t FindScreenSpriteTexture(const char* name) = 0;
};

using CMParticleMngCreate = CMParticleMng* (*)(const void* names, int32_t count, CMPictureList* pictures,
                                               const VtgVector* viewDirection, const VtgVector* eye, int32_t capacity);
using CMParticleMngDestroy = void (*)(CMParticleMng* mng);
void BindParticleMng(CMParticleMngCreate create, CMParticleMngDestroy destroy);

// The screen sprites (the menus' frames, bars, icons and cursors) through
// the current manager; null (or -1) without one.
// A textured sprite at (0, 0), white, alive and visible.
CMSprite2D* CreateScreenSprite(int32_t textureSet, float depth);
// An untextured rectangle, white, alive and visible.
CMSprite2D* CreateScreenRectSprite(float x, float y, float width, float height, float depth, float rotation);
// The named picture's sprite at (x, y); null when the name is not registered.
CMSprite2D* CreateScreenSpriteByName(const char* name, float x, float y, float depth, float rotation);
int32_t FindScreenSpriteTexture(const char* name);
// -1 makes the sprite untextured.
void SetScreenSpriteTexture(CMSprite2D* sprite, int32_t textureSet);
// One manager update when a manager exists: released sprites go back.
void UpdateParticleMng();
