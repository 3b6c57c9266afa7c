// What the versus set-up's pages share: their tints and pictures, the set-up
// step they watch, the player the chain panels read and the shared steps'
// pad. Included only from CMVersusPages.cpp and CMVersusPages_shared.cpp.
#pragma once

#include <cstdint>

#include "adhoc/AdhocPages_local.h"
#include "adhoc/CMAdhocLink.h"
#include "adhoc/CMVersusPages.h"
#include "core/CMPadMng.h"
#include "iface/CMParticleMng.h"
#include "iface/CMSprite2D.h"
#include "menu/CMHudImp.h"
#include "menu/CMMenuPage.h"
#include "menu/MenuSprites.h"
#include "rules/CMVersusRecords.h"
#include "rules/CTCharStatus.h"
#include "ui/CMWindow.h"

namespace versuspages {

using namespace versus;
using namespace adhocpages;
using menusprites::Free;
using menusprites::FreeAll;
using menusprites::Place;
using menusprites::Rect;

inline constexpr int32_t kElementAt[5] = {0, 3, 1, 4, 2};
inline constexpr CMSpriteUv kBulletUv = {113, 0, 124, 11};
inline constexpr CMSpriteUv kOpenBulletUv = {100, 0, 111, 11};
inline const float kBlue[3] = {0, 0, 0.5f};
inline const float kRed[3] = {0.5f, 0, 0};
inline const float kFieldColour[3] = {0.125f, 0.125f, 0.5f};
inline const float kBlack[3] = {0, 0, 0};

inline bool ModeIn(int32_t lo, int32_t hi) { return Mode() >= lo && Mode() <= hi; }

inline const uint8_t* Profile() { return GetVersusProfile(); }

// The profile side a page shows: the rival's is the other one.
inline int32_t ShownSide(bool rival) { return rival ? 1 - LeftSide() : LeftSide(); }

// Pages 22 to 25 fade by side: the own page (id ownId) from the elements step
// to the start page's, half lit unless focused; the rival's in the final view
// alone. The fade's result.
inline int32_t FadeSidePage(CMMenuPage* page, CMMenuPanel* panel, bool rival, int32_t ownId, uint8_t visible,
                            int32_t style) {
  const bool final = Mode() == kModeFinal;
  const bool in = rival ? final : ModeIn(kModeElements, kModeStart) || final;
  const float alpha = rival || CMMenuMng::IsFocused(ownId) || final ? 1.0f : 0.5f;
  return CMMenuPage::UpdateFade(page, page->Root(), panel, visible && in, style == -1 ? (rival ? 4 : 1) : style, 1,
                                rival ? kRed : kBlue, alpha);
}

// The player the chain panels read: the HUD's while it is built, else the
// one the guide page stored, else the HUD world's. The guide page keeps its
// own copy rather than the HUD's, which would make an unbuilt HUD count as
// built.
inline CTCharStatus* g_guidePlayer = nullptr;
inline CTCharStatus* VersusPlayer() {
  if (CTCharStatus* s = hud::GetState().playerStatus) return s;
  if (g_guidePlayer) return g_guidePlayer;
  const CMHudWorld& w = HudWorld();
  return w.playerStatus ? w.playerStatus() : nullptr;
}

// Pad slot of the shared steps: the creator's own delayed pad, or on the
// joining console the creator's as it arrived; empty unless a pair ran.
inline const CMPadGroup* SharedPad() {
  if (CMAdhocLink::GetResult() != 0) return nullptr;
  const CMPadState* s = GetPadState(CMAdhocLink::IsHost() ? 2 : 3);
  return s ? &s->buttons : nullptr;
}

}  // namespace versuspages
