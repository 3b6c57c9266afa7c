// What the facility widgets share: their sprites (pieces of a numbered
// texture set with a fixed picture rectangle), the pad words they read, the
// sound they play and the language's text offsets.
#pragma once

#include <cstdint>

#include "core/CMPadMng.h"
#include "iface/CMSprite2D.h"
#include "menu/MenuSprites.h"

class CMWindowText;
struct CMMessageArg;

namespace shop {

// Sound effects of the facilities.
inline constexpr int32_t kSeCursor = 367;
inline constexpr int32_t kSeConfirm = 369;
inline constexpr int32_t kSePage = 371;

// The common texture set of frames, boxes and arrows.
inline constexpr int32_t kFrameSet = 83;

// A hidden textured piece of a texture set; null without a sprite manager.
CMSprite2D* MakePiece(int32_t textureSet, CMSpriteUv uv, float depth);
// A hidden untextured square of a colour.
CMSprite2D* MakeSquare(float r, float g, float b, float a, float depth);
using menusprites::Place;
void Place(CMSprite2D* s, float x, float y, int32_t width, int32_t height);
void Show(CMSprite2D* s, bool on);
// Clears the sprite's flags so the manager takes it back, and the pointer.
void Release(CMSprite2D*& s);
// The picture's own size from its rectangle.
inline int32_t UvWidth(CMSpriteUv uv) { return uv.right - uv.left + 1; }
inline int32_t UvHeight(CMSpriteUv uv) { return uv.bottom - uv.top + 1; }

// Pad 0's words; zero without a pad.
uint16_t Repeat();           // combined group, repeat
uint16_t Released();         // combined group, released
uint16_t PressedButtons();   // button group, pressed

int32_t Language();
bool EastAsian();
// Text rows stand 3 pixels higher in the languages of the second layout.
int32_t TextDy();
// Font kind 1 for the first layout's languages, else 2.
int32_t FontKind();

CMWindowText* NewText(int32_t font, bool rightAligned = false);
void SetText(CMWindowText* t, int32_t group, int32_t index);
void SetNumberText(CMWindowText* t, int32_t group, int32_t index, int32_t value, int32_t minDigits);
void Clear(CMWindowText* t);

// A list window of rows in pages of five with the page indicator, marked
// to lay out anew: how the goods shop's and the storehouse's lists end.
template <class List>
void FinishFivePerPage(List* list, int32_t rows) {
  list->SetRowsPerPage(5);
  list->ShowPageIndicator(true);
  list->SetPageCount((rows + 4) / 5);
  list->MarkChanged(true);
}

// Hands the list window's event of this frame, if any, to the screen's
// state, in the order the shop screens take them: confirm, a released
// direction, a move, a page turn. True when the state took it.
template <class List, class State, class Screen>
bool DispatchListEvent(List* list, State* state, Screen* screen) {
  if (list->TakeConfirmed()) return state->OnListConfirmed(screen);
  if (list->WasDirectionReleased()) return state->OnListDirectionReleased(screen);
  if (list->TakeMoved()) return state->OnListMoved(screen);
  if (list->TakePageTurned()) return state->OnListPageTurned(screen);
  return false;
}

// Hands the end of the message and a confirm in either choice window to the
// screen's state, as every shop offers them first. True when the state took
// one.
template <class Screen>
bool DispatchMessageAndChoices(Screen* s) {
  if (s->IsMessageDone() && s->CurrentState()->OnMessageDone(s)) return true;
  for (int32_t i = 0; i < 2; ++i)
    if (s->Choice(i) && s->Choice(i)->TakeConfirmed() && s->CurrentState()->OnChoiceConfirmed(s, i)) return true;
  return false;
}

// The last of the frame's events for the shops that end alike: the name
// plate in place, then cancel, else confirm.
template <class Screen>
void DispatchNamePlateAndButtons(Screen* s) {
  if (s->IsNamePlateDone() && s->CurrentState()->OnNamePlateDone(s)) return;
  const uint16_t pressed = PressedButtons();
  if (pressed & kPadCancel)
    s->CurrentState()->OnCancel(s);
  else if (pressed & kPadConfirm)
    s->CurrentState()->OnConfirm(s);
}

}  // namespace shop
