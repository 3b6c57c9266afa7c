/*
 * Feeds a loaded pad script into the game as controller input and writes a trace line when ad hoc
 * state changes. LoadPadScript must succeed with a path before StepPadScript has anything to do.
 * Each step hands Probe to the player, so the script can wait on live game state, and the buttons
 * it gets back go through Play to the input layer. The player and its progress flags are globals
 * of this unit. TraceAdhoc works without a script and keeps its own last-seen values.
 */
#include "boot/DevDrive.h"

#include <cstdio>
#include <memory>

#include "adhoc/CMAdhoc.h"
#include "adhoc/CMAdhocLink.h"
#include "adhoc/NetNotice.h"
#include "adhoc/TradeExchange.h"
#include "boot/Options.h"
#include "boot/PadScript.h"
#include "core/CMPadMng.h"
#include "core/CMSystemConfig.h"
#include "core/Trace.h"
#include "flow/CMProcMng.h"
#include "flow/CMProcMngImp.h"
#include "flow/COVersusMenuProc.h"
#include "menu/CMMenuMng.h"
#include "platform/Exit.h"
#include "platform/Input.h"

namespace devdrive {

namespace {

// Null when no script was asked for and again after a wait ran out; StepPadScript then does
// nothing.
std::unique_ptr<padscript::Player> g_player;
std::string g_path;
// g_quitSeen marks the first quit verdict, g_quitRaised limits the exit to one request, and
// g_released limits the final button release to one call.
bool g_quitRaised = false, g_quitSeen = false, g_released = false;
// The buttons of the last step and the link's post count after it.
uint32_t g_lastButtons = 0;
// Holds -1 outside an exchange, so a count left from an earlier exchange can't be taken for the
// current one.
int32_t g_postedAt = -1;

// Rebuilds the flag word by testing one bit at a time: with only bits 0 and 6 set it returns 1 +
// 64 = 65.
uint32_t MenuFlags() {
  uint32_t flags = 0;
  for (int i = 0; i < 32; ++i)
    if (CMMenuMng::TestFlags(1u << i)) flags |= 1u << i;
  return flags;
}

// The game's pad bits as the controller's buttons, cross and circle by the
// language's layout.
uint32_t ControllerButtons(uint32_t game) {
  struct Map {
    uint32_t game, controller;
  };
  // Confirm and cancel are left out because their buttons depend on the language; they are added
  // after the loop.
  static constexpr Map kMap[] = {{kPadUp, input::kButtonUp},         {kPadDown, input::kButtonDown},
                                 {kPadLeft, input::kButtonLeft},     {kPadRight, input::kButtonRight},
                                 {kPadSquare, input::kButtonSquare}, {kPadTriangle, input::kButtonTriangle},
                                 {kPadL, input::kButtonL},           {kPadR, input::kButtonR},
                                 {kPadSelect, input::kButtonSelect}, {kPadStart, input::kButtonStart}};
  uint32_t out = 0;
  for (const Map& m : kMap)
    if (game & m.game) out |= m.controller;
  // Read on every call, so a language change takes effect at the next step. When cross confirms,
  // circle cancels, and the other way round.
  const bool cross = CrossConfirms(GetSystemConfig()->GetLanguage());
  if (game & kPadConfirm) out |= cross ? input::kButtonCross : input::kButtonCircle;
  if (game & kPadCancel) out |= cross ? input::kButtonCircle : input::kButtonCross;
  return out;
}

void Play(uint32_t gameButtons) {
  input::ControllerSample s;
  s.buttons = ControllerButtons(gameButtons);
  input::SetScript(&s, 1);
}

}  // namespace

bool LoadPadScript(const Options& options) {
  // No path counts as success: the player stays null and the game runs unscripted.
  if (options.padScript.empty()) return true;
  std::vector<padscript::Command> commands;
  std::string error;
  if (!padscript::Load(options.padScript, &commands, &error)) {
    std::fprintf(stderr, "vosk: --pad-script %s\n", error.c_str());
    return false;
  }
  g_path = options.padScript;
  g_player = std::make_unique<padscript::Player>(std::move(commands));
  g_quitRaised = g_quitSeen = g_released = false;
  return true;
}

// Answers as text, with numbers in decimal. An unknown name gives an empty string, as does
// "process" before the process manager exists.
std::string Probe(const std::string& name) {
  if (name == "process") {
    auto* mng = static_cast<CMProcMngImp*>(GetProcMng());
    return mng ? std::to_string(mng->GetCurrentId()) : "";
  }
  if (name == "group") return std::to_string(CMMenuMng::GetCurrentGroup());
  if (name == "focus") return std::to_string(CMMenuMng::GetFocus());
  if (name == "mode") return std::to_string(CMMenuMng::GetMode());
  if (name == "flags") return std::to_string(MenuFlags());
  if (name == "session") return CMAdhoc::Exists() ? adhoc::StateName(CMAdhoc::GetState()) : "none";
  if (name == "connected") return CMAdhocLink::IsConnected() ? "1" : "0";
  if (name == "pairs") return std::to_string(CMAdhocLink::Get().ExecutedPairs());
  if (name == "candidates") return std::to_string(CMAdhoc::Exists() ? CMAdhoc::GetCandidateCount() : 0);
  if (name == "notice") return std::to_string(GetNetNotices().Code());
  // The menu mode counts as an exchange only while flag 64 is set; otherwise the answer is 0.
  if (name == "exchange") return std::to_string(CMMenuMng::TestFlags(64) ? CMMenuMng::GetMode() : 0);
  if (name == "versus") {
    const COVersusMenuProcImp* menu = COVersusMenuProcImp::GetInstance();
    return menu ? std::to_string(static_cast<int>(menu->GetStateId())) : "none";
  }
  return "";
}

void StepPadScript() {
  if (!g_player) return;
  // While two games exchange pads, a game posts its pad only on frames its
  // peer keeps up with, one frame after the pad read. A step the link has not
  // posted is played again, so a one-step press reaches the pairs however long
  // a busy machine holds either game back.
  const AdhocLink& link = CMAdhocLink::Get();
  if (link.Exchanging()) {
    const int32_t posted = link.NextOut();
    // If the count was 7 at the last step and is still 7, the same buttons go out again and the
    // script does not advance. At 8 it moves on.
    if (posted == g_postedAt) {
      Play(g_lastButtons);
      return;
    }
    g_postedAt = posted;
  } else {
    g_postedAt = -1;
  }
  uint32_t buttons = 0;
  switch (g_player->Step(Probe, &buttons)) {
    case padscript::Player::Verdict::kRunning:
      Play(g_lastButtons = buttons);
      return;
    case padscript::Player::Verdict::kDone:
      // The script's end leaves the game running with the buttons up.
      if (!g_released) Play(g_lastButtons = 0), g_released = true;
      return;
    case padscript::Player::Verdict::kQuit:
      Play(g_lastButtons = 0);
      // The exit goes a step after the quit is reached: the step runs inside
      // the frame, and the frame that reached it is traced whole first.
      if (g_quitSeen && !g_quitRaised) hostexit::RaiseExit(), g_quitRaised = true;
      g_quitSeen = true;
      return;
    case padscript::Player::Verdict::kWaitRanOut: {
      const padscript::Command* c = g_player->Current();
      std::fprintf(stderr, "vosk: --pad-script %s:%d: wait %s %s ran out after %d steps (%s is %s)\n", g_path.c_str(),
                   c->line, c->probe.c_str(), c->value.c_str(), c->steps, c->probe.c_str(), Probe(c->probe).c_str());
      // Dropped only after the message is printed, since c was obtained from the player.
      g_player.reset();
      hostexit::ExitGame(3);
      return;
    }
  }
}

void TraceAdhoc() {
  // Returning here leaves the remembered values alone, so changes made while the topic is off show
  // up as one difference once it is on.
  if (!TraceOn(TraceTopic::kAdhoc)) return;
  // These starting values describe an idle game, so nothing is traced until something departs from
  // them. Each is updated inside the call that prints it.
  static std::string session = "none";
  static int32_t connected = 0, pairs = 0, notice = 0, group = 0;
  const std::string s = Probe("session");
  if (s != session) TraceLine(TraceTopic::kAdhoc, "session=%s", (session = s).c_str());
  const int32_t c = CMAdhocLink::IsConnected();
  if (c != connected) TraceLine(TraceTopic::kAdhoc, "link=%s", (connected = c) ? "connected" : "lost");
  const AdhocLink& link = CMAdhocLink::Get();
  if (link.ExecutedPairs() != pairs)
    TraceLine(TraceTopic::kAdhoc, "pairs=%d hash=%08x", pairs = link.ExecutedPairs(), link.PairHash());
  if (GetNetNotices().Code() != notice) TraceLine(TraceTopic::kAdhoc, "notice=%d", notice = GetNetNotices().Code());
  // Starting at -1 lets a mode of 0 count as a change in the first active exchange.
  static int32_t mode = -1, peerMode = -1;
  const TradeExchange& ex = GetTradeExchange();
  if (ex.Active() && (CMMenuMng::GetMode() != mode || ex.PeerMode() != peerMode))
    TraceLine(TraceTopic::kAdhoc, "exchange=%d peer=%d pair=%d", mode = CMMenuMng::GetMode(), peerMode = ex.PeerMode(),
              link.ExecutedPairs());
  if (CMMenuMng::GetCurrentGroup() != group) TraceLine(TraceTopic::kAdhoc, "group=%d", group = CMMenuMng::GetCurrentGroup());
}

}  // namespace devdrive
