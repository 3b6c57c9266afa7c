// The facility widgets' shared sprite, pad, sound and text helpers.
#include "facilities/ShopParts.h"

#include "core/CMMessageArg.h"
#include "core/CMPadMng.h"
#include "iface/CMParticleMng.h"
#include "iface/CMSoundMng.h"
#include "menu/CMMenuPage.h"
#include "ui/CMWindowText.h"
#include "ui/UiLanguage.h"

namespace shop {

// The size comes from the rectangle's inclusive edges: left 10 and right 41 give a width of 32.
// The piece starts hidden, so it has to be shown once it is placed.
CMSprite2D* MakePiece(int32_t textureSet, CMSpriteUv uv, float depth) {
  CMSprite2D* s = CreateScreenSprite(textureSet, depth);
  if (!s) return nullptr;
  s->uv = uv;
  s->uvRect = nullptr;
  s->width = static_cast<uint16_t>(UvWidth(uv));
  s->height = static_cast<uint16_t>(UvHeight(uv));
  // Sets the two drawing bits and drops the visible bit in one step, keeping whatever other flags
  // the sprite was created with.
  s->flags = (s->flags | kSpritePixelExact | kSpriteUvRect) & ~kSpriteVisible;
  return s;
}

// Made with zeros for its rectangle; Place gives it a position and size before Show has anything
// to display.
CMSprite2D* MakeSquare(float r, float g, float b, float a, float depth) {
  CMSprite2D* s = CreateScreenRectSprite(0, 0, 0, 0, depth, 0);
  if (!s) return nullptr;
  s->r = r, s->g = g, s->b = b, s->a = a;
  s->flags &= ~kSpriteVisible;
  return s;
}

void Place(CMSprite2D* s, float x, float y, int32_t width, int32_t height) {
  if (!s) return;
  s->x = x, s->y = y;
  // A negative size becomes 0 here, because the 16-bit cast would turn -1 into 65535.
  s->width = static_cast<uint16_t>(width < 0 ? 0 : width);
  s->height = static_cast<uint16_t>(height < 0 ? 0 : height);
}

void Show(CMSprite2D* s, bool on) { menusprites::SetVisible(s, on); }

// Takes the pointer by reference and nulls it, so a second call on the same variable does nothing.
// Other copies of the pointer are not cleared.
void Release(CMSprite2D*& s) {
  if (s) s->flags = 0;
  s = nullptr;
}

namespace {
const CMPadState* Pad() { return GetPadState(0); }
}  // namespace

uint16_t Repeat() { return Pad() ? Pad()->directions.repeat : 0; }
uint16_t Released() { return Pad() ? Pad()->directions.released : 0; }
uint16_t PressedButtons() { return Pad() ? Pad()->buttons.pressed : 0; }

int32_t Language() { return UiLanguage(); }
bool EastAsian() { return IsEastAsianLanguage(UiLanguage()); }
int32_t TextDy() { return EastAsian() ? 0 : -3; }
int32_t FontKind() { return EastAsian() ? 1 : 2; }

// No record of the new text is kept here, so the caller has to hold on to the pointer.
CMWindowText* NewText(int32_t font, bool rightAligned) {
  auto* t = new CMWindowText;
  if (!t) return nullptr;
  t->SetFont(font);
  if (rightAligned) t->SetAlign(1);
  static constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
  t->SetColor(kWhite);
  return t;
}

void SetText(CMWindowText* t, int32_t group, int32_t index) { SetMessageText(t, group, index); }

void SetNumberText(CMWindowText* t, int32_t group, int32_t index, int32_t value, int32_t minDigits) {
  CMMessageArg arg;
  arg.Init();
  // The digit count is narrowed to 8 bits, so it has to stay within 0 to 255.
  arg.SetNumber(value, static_cast<uint8_t>(minDigits));
  SetFormattedMessageText(t, group, index, &arg, 1);
}

void Clear(CMWindowText* t) {
  if (t) t->ClearText();
}

}  // namespace shop
