// The world map (page 16): a map picture larger than its framed view that
// scrolls with a free cursor, the overlays of the regions the player has
// revealed, markers on the discovered places, a pulsing marker where the
// player is, and a cursor drawn towards discovered places nearby (which
// page 17 describes). Its sprites are drawn on layer 3 through a camera of
// their own, clipped to the view, by DrawLayer.
#pragma once

#include <cstdint>

#include "iface/CMSprite2D.h"
#include "menu/CMFramePanel.h"
#include "menu/CMMenuPage.h"
#include "menu/MenuWinFrame.h"

class CMPackage;
class CMPictureList;
struct VtgContext;

struct CMWorldMapPoint {
  int16_t x, y;  // map pixels
  uint8_t kind;  // marker picture "wmap_point1" + kind
};
struct CMWorldMapOverlay {
  int16_t x, y;
  uint16_t u0, v0, u1, v1;  // picture pixels, right and bottom edges outside
  uint8_t depthOffset;
};
inline constexpr int32_t kWorldMapPoints = 29;
inline constexpr int32_t kWorldMapOverlays = 19;
extern const CMWorldMapPoint kWorldMapPointTable[kWorldMapPoints];
extern const CMWorldMapOverlay kWorldMapOverlayTable[kWorldMapOverlays];

struct CMWorldMapPos {
  int32_t x = 0, y = 0;
};

// Where the player is on the map for map m, with the player's world x, z
// when there is a player.
CMWorldMapPos FindWorldMapLocation(int32_t map, bool hasPlayer, float playerX, float playerZ);
// The package path of a language index (0..8; others take index 0's).
const char* WorldMapPackagePath(int32_t language);
// Whether overlay k is revealed (the bit sets in point states 29..31).
bool IsWorldMapOverlayRevealed(int32_t k);

class CMWorldMapPanel final : public CMMenuPanel {
 public:
  static constexpr int32_t kSprites = 2 + kWorldMapOverlays + kWorldMapPoints + 1;
  CMWorldMapPanel(const CMWorldMapPos* location, const CMWorldMapPos* cursor);
  ~CMWorldMapPanel() override;
  void Create(float depth);
  void Release();
  void Bind(uint8_t selected) { selected_ = selected; }
  // x, y: the map picture's top-left on the screen.
  void Layout(float x, float y, float width) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;
  void SetColour(float r, float g, float b, float a) override;

  CMSprite2D* Map() const { return sprites_[0]; }
  CMSprite2D* Overlay(int32_t k) const { return sprites_[1 + k]; }
  CMSprite2D* Marker(int32_t p) const { return sprites_[1 + kWorldMapOverlays + p]; }
  CMSprite2D* LocationMarker() const { return sprites_[1 + kWorldMapOverlays + kWorldMapPoints]; }
  CMSprite2D* Cursor() const { return sprites_[kSprites - 1]; }

 private:
  float Pulse() const;  // t / 32 of the counter folded to 0..32
  CMSprite2D* sprites_[kSprites] = {};
  CMSpriteUv overlayUv_[kWorldMapOverlays] = {};
  int32_t counter_ = 0;
  uint8_t selected_ = 255;
  const CMWorldMapPos* location_;
  const CMWorldMapPos* cursor_;
};

class CMWorldMapPage final : public CMMenuPage {
 public:
  CMWorldMapPage();
  ~CMWorldMapPage() override;
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;

  static uint8_t GetSelectedPoint(const CMWorldMapPage* page) { return page ? page->selected : 255; }
  // Once a frame from the draw of the process that hosts the menu: the map's
  // sprite layer at sort key 2.5 through the world map camera, while the
  // package is loaded.
  static void DrawLayer(VtgContext* context);
  static bool IsPackageLoaded();
  void FindCurrentLocation();

  CMWorldMapPanel* mapPanel = nullptr;
  CMFramePanel* framePanel = nullptr;
  uint8_t selected = 255;
  CMWorldMapPos cursor, location, origin;
  uint8_t savedFlag = 0;
};
