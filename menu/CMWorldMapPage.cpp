// The world map page and its map panel.
#include "menu/CMWorldMapPage.h"

#include "core/CMPadMng.h"
#include "flow/CMMenuLinks.h"
#include "flow/CMProcMng.h"
#include "graphics/CMPictureList.h"
#include "iface/CMParticleMng.h"
#include "iface/CMSoundMng.h"
#include "iface/CMSprite2D.h"
#include "menu/CMMenuMng.h"
#include "menu/CMWorldMapLinks.h"
#include "menu/MenuSprites.h"
#include "particles/CMParticleMngImp.h"
#include "rules/CMSaveBlock.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowPart.h"
#include "ui/UiLanguage.h"
#include "platform/GuestMemory.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgTexCache.h"

namespace {

constexpr float kPanelDepth = 90.0f;
constexpr int32_t kRootX = 24, kRootY = 64;
constexpr uint8_t kNone = 255;
// Show keeps these markers hidden even when their points are discovered, yet Update can still
// select the points.
constexpr int32_t kFirstHiddenMarker = 23, kLastHiddenMarker = 27;

// The loaded world map package: it lives as long as the page.
CMPackage* g_package = nullptr;
CMPictureList* g_pictures = nullptr;

// The sprite draw finds pictures along the particle manager's picture chain,
// so the map's own list hangs at its end while the page exists.
void LinkPictures(CMPictureList* list) {
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  CMPictureList* at = mng ? mng->GetPictureList() : nullptr;
  // Appending a list that is already in the chain would make it loop, so both the head and the
  // later links are checked. Without a manager or a first list there is nothing to hang it on.
  if (!list || !at || at == list) return;
  while (at->GetNext()) {
    if (at->GetNext() == list) return;
    at = at->GetNext();
  }
  at->SetNext(list);
}

void UnlinkPictures(CMPictureList* list) {
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  for (CMPictureList* at = mng ? mng->GetPictureList() : nullptr; list && at; at = at->GetNext())
    if (at->GetNext() == list) {
      // The rest of the chain is joined up again, and the removed list no longer leads into it.
      at->SetNext(list->GetNext());
      list->SetNext(nullptr);
      return;
    }
}

// The registered picture's size; 0 x 0 when it is not registered.
void PictureSize(const char* name, uint16_t* w, uint16_t* h) {
  *w = *h = 0;
  const uint32_t slot = CMPictureList::IndexOfTexture(name);
  if (slot >= CMPictureList::GetTextureCount()) return;
  const VtgTextureEntry* e = CMPictureList::GetTexture(slot);
  const VtgTexture* t = e ? e->texture.get() : nullptr;
  if (!t) return;
  *w = static_cast<uint16_t>(VtgTexture__GetLevelWidth(t, 0));
  *h = static_cast<uint16_t>(VtgTexture__GetLevelHeight(t, 0));
}

// A whole-picture sprite, hidden.
CMSprite2D* WholePicture(const char* name, float depth, uint32_t flags) {
  CMSprite2D* s = CreateScreenSpriteByName(name, 0.0f, 0.0f, depth, 0.0f);
  if (!s) return nullptr;
  PictureSize(name, &s->width, &s->height);
  // The uv edges are inclusive, so a 64 pixel wide picture ends at 63. The zero checks keep an
  // unregistered picture's 0 from wrapping to 65535.
  s->uv = {0, 0, static_cast<uint16_t>(s->width ? s->width - 1 : 0), static_cast<uint16_t>(s->height ? s->height - 1 : 0)};
  s->flags = (s->flags | flags) & ~kSpriteVisible;
  return s;
}

// Bit 7 marks a discovered place; the low bits are the page number the information box uses.
bool Discovered(int32_t p) { return (GetMapPointState(p) & 0x80) != 0; }

int32_t Step(int32_t from, int32_t to) { return to > from ? 1 : to < from ? -1 : 0; }

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

bool IsWorldMapOverlayRevealed(int32_t k) {
  if (k < 0 || k >= kWorldMapOverlays) return false;
  // Eight overlays share a byte: overlay 10 is bit 2 of point state 30, and the last one, 18, is
  // bit 2 of state 31.
  return (GetMapPointState(29 + k / 8) >> (k % 8) & 1) != 0;
}

// ---- map panel ----

CMWorldMapPanel::CMWorldMapPanel(const CMWorldMapPos* location, const CMWorldMapPos* cursor)
    : location_(location), cursor_(cursor) {}

CMWorldMapPanel::~CMWorldMapPanel() { Release(); }

void CMWorldMapPanel::Create(float depth) {
  // Sprites of an earlier Create go first, so it can be called again. The slots filled below must
  // keep the order the accessors expect: map 0, overlays 1 to 19, markers 20 to 48, location
  // marker 49, cursor 50.
  Release();
  sprites_[0] = WholePicture("wmap", depth + 20.0f, kSpritePixelExact);
  const int32_t overlays = FindScreenSpriteTexture("wmap01");
  for (int32_t k = 0; k < kWorldMapOverlays; ++k) {
    const CMWorldMapOverlay& o = kWorldMapOverlayTable[k];
    // The table's right and bottom edges lie outside the piece.
    overlayUv_[k] = {o.u0, o.v0, static_cast<uint16_t>(o.u1 - 1), static_cast<uint16_t>(o.v1 - 1)};
    // If the overlay texture is not found, the slots stay null and the accessors' callers skip
    // them. At depth 90 an overlay lies at 101 less its offset, while the map lies at 110.
    CMSprite2D* s = overlays >= 0 ? CreateScreenSprite(overlays, depth - o.depthOffset + 11.0f) : nullptr;
    if (s) {
      // The sprite points into this panel's array, so the panel must stay in place for as long as
      // the sprite is in use.
      s->uvRect = &overlayUv_[k];
      s->width = static_cast<uint16_t>(o.u1 - o.u0), s->height = static_cast<uint16_t>(o.v1 - o.v0);
      s->flags = (s->flags | kSpritePixelExact | kSpriteUvRect) & ~kSpriteVisible;
    }
    sprites_[1 + k] = s;
  }
  // Indexed by the point's kind, which must therefore be 0 to 6.
  static const char* const kMarkers[] = {"wmap_point1", "wmap_point2", "wmap_point3", "wmap_point4",
                                         "wmap_point5", "wmap_point6", "wmap_point7"};
  for (int32_t p = 0; p < kWorldMapPoints; ++p)
    sprites_[1 + kWorldMapOverlays + p] = WholePicture(kMarkers[kWorldMapPointTable[p].kind], depth, kSpritePixelExact);
  sprites_[kSprites - 2] = WholePicture("wmap_cursor1", depth, 0);
  sprites_[kSprites - 1] = WholePicture("wmap_cursor2", depth, kSpritePixelExact);
}

void CMWorldMapPanel::Release() {
  menusprites::FreeAll(sprites_);
}

float CMWorldMapPanel::Pulse() const {
  // A triangle wave of 64 layouts: counter 16 gives 0.5, 32 gives 1 and 48 gives 0.5 again.
  const int32_t t = counter_ % 64;
  return static_cast<float>(t > 32 ? 64 - t : t) / 32.0f;
}

void CMWorldMapPanel::Layout(float x, float y, float) {
  if (CMSprite2D* s = Map()) s->x = x, s->y = y;
  for (int32_t k = 0; k < kWorldMapOverlays; ++k)
    if (CMSprite2D* s = Overlay(k)) s->x = x + kWorldMapOverlayTable[k].x, s->y = y + kWorldMapOverlayTable[k].y;
  for (int32_t p = 0; p < kWorldMapPoints; ++p)
    if (CMSprite2D* s = Marker(p)) {
      // Centres the marker on its point: a 16 pixel wide picture for map x 100 starts at 92.
      s->x = x + static_cast<float>(kWorldMapPointTable[p].x - s->width / 2);
      s->y = y + static_cast<float>(kWorldMapPointTable[p].y - s->height / 2);
    }
  if (CMSprite2D* s = LocationMarker()) {
    // The marker is centred 4 pixels right of and below the location, and its scale swings between
    // 0.5 and 1.
    s->x = x + static_cast<float>(location_->x + 4 - s->width / 2);
    s->y = y + static_cast<float>(location_->y + 4 - s->height / 2);
    s->scale = 0.5f + 0.5f * Pulse();
  }
  if (CMSprite2D* s = Cursor()) s->x = x + static_cast<float>(cursor_->x), s->y = y + static_cast<float>(cursor_->y);
  // The pulse moves only here, so its speed follows the number of Layout calls.
  ++counter_;
}

void CMWorldMapPanel::Show(bool visible, int32_t, int32_t layer) {
  menusprites::Show(Map(), visible, layer);
  // The save state is read again on each call, so a newly revealed region needs no new sprites.
  for (int32_t k = 0; k < kWorldMapOverlays; ++k) menusprites::Show(Overlay(k), visible && IsWorldMapOverlayRevealed(k), layer);
  for (int32_t p = 0; p < kWorldMapPoints; ++p)
    menusprites::Show(Marker(p), visible && Discovered(p) && (p < kFirstHiddenMarker || p > kLastHiddenMarker), layer);
  menusprites::Show(LocationMarker(), visible, layer);
  menusprites::Show(Cursor(), visible, layer);
}

void CMWorldMapPanel::SetColour(float, float, float, float a) {
  menusprites::SetAlpha(sprites_, a);
  // Must come after SetAlpha, which covers this sprite too. The factor runs from 0.4 at the
  // pulse's low point to 1.2 at its peak.
  if (CMSprite2D* s = LocationMarker()) s->a = a * 0.8f * (Pulse() * 32.0f + 16.0f) / 32.0f;
}

// ---- page ----

CMWorldMapPage::CMWorldMapPage() {
  CMProcMng* proc = GetProcMng();
  // The previous flag value is kept here and the destructor puts it back.
  savedFlag = proc ? proc->SwapByteFlag(0) : 0;
  MakeRoot(2);
  CMWindow* root = Root();
  // An empty window that gives the frame's fade in Show a target separate from the root.
  CMWindow* node = widgets[1] = new CMWindowRect;
  if (node) node->SetPosition(0, 0), node->SetWidth(0), node->SetHeight(0);
  if (root) {
    root->SetPosition(kRootX, kRootY);
    if (node) root->AddChild(node);
    root->SetVisible(false);
  }
  // The page table destroys an old page 16 (and its package) first.
  const CMWorldMapLinks& l = GetWorldMapLinks();
  g_pictures = nullptr;
  g_package = l.loadPackage(WorldMapPackagePath(UiLanguage()), &g_pictures);
  // The list has to be in the chain before the map's sprites are drawn.
  LinkPictures(g_pictures);
  selected = kNone;
  if (g_package) {
    // The panel keeps pointers to these two members, so later changes to them show up at the next
    // Layout without another call.
    mapPanel = new CMWorldMapPanel(&location, &cursor);
    mapPanel->Create(kPanelDepth);
    framePanel = new CMFramePanel(2, kPanelDepth, -8.0f, -8.0f, 323.0f, 194.0f);
  }
  FindCurrentLocation();
  SetButtonGuide(1, -1, -1, -1);
}

CMWorldMapPage::~CMWorldMapPage() {
  // Panels go first because their sprites use the pictures, then the list leaves the chain, and
  // only then may the release free it. The hook is looked up again here, so the links must not be
  // rebound to another loader while the page exists.
  if (g_package) {
    delete mapPanel;
    delete framePanel;
    UnlinkPictures(g_pictures);
    GetWorldMapLinks().releasePackage(g_package);
    g_package = nullptr, g_pictures = nullptr;
  }
  if (CMProcMng* proc = GetProcMng()) proc->SwapByteFlag(savedFlag);
}

bool CMWorldMapPage::IsPackageLoaded() { return g_package != nullptr; }

void CMWorldMapPage::FindCurrentLocation() {
  const CMWorldMapLinks& l = GetWorldMapLinks();
  float x = 0.0f, z = 0.0f;
  const bool player = l.playerPosition(&x, &z);
  location = FindWorldMapLocation(l.mapNumber(), player, x, z);
  cursor = {location.x + 5, location.y + 5};
  // Puts the location near the middle of the view. The result may be negative, as with location x
  // 100, which gives -52; Update clamps it to the map.
  origin = {location.x - 152, location.y - 90};
}

void CMWorldMapPage::Update(uint16_t held, uint16_t pressed, uint16_t) {
  if (CMMenuMng::IsHelpOpen()) return;
  // Without input the rest still runs, so selection, scrolling and layout stay current.
  if (!TakesInput()) held = pressed = 0;
  if (pressed & kPadCancel) {
    CMMenuMng::RequestGroup(0);
    PlaySoundEffect(370);
  } else if (!(pressed & kPadConfirm) && (held & (kPadLeft | kPadDown | kPadRight | kPadUp))) {
    const CMPadState* pad = GetPadState(0);
    const int32_t sx = pad ? pad->stickX : 0, sy = pad ? pad->stickY : 0;
    // The buttons give the direction and the stick only the speed. A deflection of 128 or more
    // (128 x 128 = 16384) moves 8 pixels, anything less, or no pad, moves 4.
    const int32_t speed = sx * sx + sy * sy > 16383 ? 8 : 4;
    if (held & kPadLeft) cursor.x -= speed;
    if (held & kPadRight) cursor.x += speed;
    if (held & kPadUp) cursor.y -= speed;
    if (held & kPadDown) cursor.y += speed;
  }

  selected = kNone;
  // The squared reach: a point must be nearer than 30 pixels, so an offset of (24, 18), exactly 30
  // away, is not taken. On a tie the lower index stays.
  int32_t best = 900;
  for (int32_t p = 0; p < kWorldMapPoints; ++p) {
    if (!Discovered(p)) continue;
    const int32_t dx = kWorldMapPointTable[p].x - cursor.x, dy = kWorldMapPointTable[p].y - cursor.y;
    if (dx * dx + dy * dy < best) best = dx * dx + dy * dy, selected = static_cast<uint8_t>(p);
  }
  if (selected != kNone) {
    // The pull is one pixel per axis each update, weaker than the slowest move of 4, so the player
    // can always steer away.
    cursor.x += Step(cursor.x, kWorldMapPointTable[selected].x);
    cursor.y += Step(cursor.y, kWorldMapPointTable[selected].y);
  }
  // Clamped after both the move and the pull, and before the scrolling that relies on the cursor's
  // place.
  cursor.x = Clamp(cursor.x, 16, 471);
  cursor.y = Clamp(cursor.y, 16, 461);

  if (g_package) {
    // The view scrolls only when the cursor nears its edge: with origin x 100, a cursor at 370
    // moves the origin to 106. The clamps then keep the view on the map.
    if (cursor.x < origin.x + 16) origin.x = cursor.x - 16;
    else if (cursor.x >= origin.x + 264) origin.x = cursor.x - 264;
    if (cursor.y < origin.y + 16) origin.y = cursor.y - 16;
    else if (cursor.y >= origin.y + 140) origin.y = cursor.y - 140;
    origin.x = Clamp(origin.x, 0, 208);
    origin.y = Clamp(origin.y, 0, 322);
  }

  CMWindow* root = Root();
  const float rx = root ? root->GetX() : 0.0f, ry = root ? root->GetY() : 0.0f;
  if (mapPanel) {
    // Moves the map against the scroll: with the root at x 24 and origin x 100 the picture starts
    // at -77.
    mapPanel->Layout(rx - static_cast<float>(origin.x) - 1.0f, ry - static_cast<float>(origin.y) - 1.0f, 0.0f);
    mapPanel->Bind(selected);
  }
  if (framePanel) framePanel->Layout(rx, ry, 0.0f);
}

void CMWorldMapPage::Show(uint8_t visible, int32_t style) {
  // Style -1 asks for the page's own choice, which depends on whether it has the focus with help
  // closed.
  if (style == -1) style = CMMenuMng::IsFocused(16) && !CMMenuMng::IsHelpOpen() ? 2 : 3;
  static constexpr float kColour[3] = {0.0f, 0.0f, 0.5f};
  // Both fades run from the same state, so they stay in step.
  const int32_t shown0 = shown, target0 = target, length0 = fadeLength, counter0 = fadeCounter;
  UpdateFade(this, Root(), mapPanel, visible, style, 3, kColour, 1.0f);
  const int32_t shown1 = shown, target1 = target, length1 = fadeLength, counter1 = fadeCounter;
  // Winds the fade back so that the frame's call starts where the map's did; otherwise one frame
  // would advance the fade twice.
  shown = shown0, target = target0, fadeLength = length0, fadeCounter = counter0;
  UpdateFade(this, widgets ? widgets[1] : nullptr, framePanel, visible, style, 1, kColour, 1.0f);
  // The map's result is the one kept for the next frame.
  shown = shown1, target = target1, fadeLength = length1, fadeCounter = counter1;
}

void CMWorldMapPage::DrawLayer(VtgContext* context) {
  if (!g_package || !context) return;
  const CMMenuLinks& menus = GetMenuLinks();
  VtgPacket* packet = menus.newPacket(context, 2.5f);
  if (!packet) return;
  static constexpr VtgCameraDesc kCamera = {10.0f,   5000.0f, -4.0608f, 4.0608f, -2.448f, 2.448f, 65535.0f,
                                            1.0f,    24.0f,   327.0f,   64.0f,   243.0f,  1808.0f, 1912.0f};
  const VtgMatrix* view = GetWorldMapLinks().viewMatrix();
  // A null view hook result means no field camera, so the identity matrix stands in.
  VtgCamera* camera = VtgCamera__Create(context, &kCamera, view ? view : VtgMath__GetIdentityMatrix());
  if (!camera) return;
  VtgPacket__SetCamera(packet, camera);
  // The sprites draw without the camera's state: its viewport and scissor go
  // first, and the scissor is opened again after them.
  const guest::GuestAddr begin = VtgPacket__BeginPreSegment(packet);
  if (uint32_t* w = guest::FromGuest<uint32_t>(begin))
    VtgPacket__EndPreSegment(packet, VtgGe__Addr(VtgCamera__EmitState(w, packet)));
  // This must be the layer number that Show passes for the map panel, or the map's sprites would
  // not be drawn here.
  menus.particleDrawLayer(packet, 3);
  const guest::GuestAddr after = VtgPacket__BeginPostSegment(packet);
  if (uint32_t* w = guest::FromGuest<uint32_t>(after))
    VtgPacket__EndPostSegment(packet, VtgGe__Addr(VtgGe__EnableScissor(w, 0)));
}
