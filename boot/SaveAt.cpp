#include "boot/SaveAt.h"

#include <cstdio>
#include <memory>
#include <string>

#include "boot/Options.h"
#include "core/Trace.h"
#include "flow/CMProcMng.h"
#include "flow/CMSaveChooser.h"
#include "iface/CMSaveImage.h"
#include "iface/CMSaveMng.h"
#include "platform/SaveData.h"
#include "platform/Window.h"
#include "rules/CMSaveBlock.h"
#include "rules/CMSaveLayout.h"

namespace {

constexpr int32_t kVersusMenuProcess = 24;
std::unique_ptr<savedata::ScriptedResponder> g_responder;
std::unique_ptr<CMSaveChooser> g_chooser;
enum class Phase { kWaiting, kRunning, kDone };
Phase g_save = Phase::kWaiting;
Phase g_load = Phase::kWaiting;
bool g_failed = false;

// The poll's outcome codes (the save manager's results, 999 never started).
const char* OutcomeText(int32_t r) {
  switch (r) {
    case 1: return "no space";
    case 2: return "no data";
    case 3: return "no memory stick";
    case 5: return "memory stick removed";
    case 6: return "memory stick protected";
    case 7: return "access error";
    case 8: return "broken data";
    case 9: return "parameter error";
    case 12: return "cancelled";
    case kSaveNotStarted:
    case -2: return "not started";
    default: return "failed";
  }
}

void Failed(bool save, int32_t r) {
  const Options& o = GetOptions();
  if (save)
    std::fprintf(stderr, "vosk: --save-at %u:%d: the save failed (%s)\n", o.saveAtFrame, o.saveAtSlot, OutcomeText(r));
  else
    std::fprintf(stderr, "vosk: --load-slot %d: the load failed (%s)\n", o.loadSlot, OutcomeText(r));
  g_failed = true;
}

// The screens before the game's own process hold no game to save: their
// image lacks the game's state and would not load again. Waits for one that
// does, saying once why.
bool Decodes(CMSaveImage* image) {
  static bool told = false;
  auto contents = std::make_unique<SaveFileContents>();
  std::string reason;
  if (DecodeSaveFile(image->GetData(), image->GetDataSize(), contents.get(), &reason)) return true;
  if (!told) TraceLine(TraceTopic::kSave, "waiting image=\"%s\"", reason.c_str());
  told = true;
  return false;
}

}  // namespace

void StartSaveOptions() {
  const Options& o = GetOptions();
  // Leftovers of a save that a crash or a kill cut short go before anything
  // reads the memory stick.
  savedata::Recover();
  std::string answers = o.saveAnswers;
  // A list save asks which save: the one the option names, and yes to
  // overwriting it.
  if (o.saveAtFrame && answers.empty()) answers = "pick:" + std::to_string(o.saveAtSlot) + ",yes";
  g_responder = std::make_unique<savedata::ScriptedResponder>(answers);
  savedata::SetResponder(g_responder.get());
  // In a window with nothing scripted the player answers on screen.
  if (answers.empty() && !o.headless && o.frames == 0 && hostwindow::DisplayAvailable()) {
    g_chooser = std::make_unique<CMSaveChooser>();
    savedata::SetResponder(g_chooser.get());
    SetSaveChooser(g_chooser.get());
  }
  g_failed = false;
  g_save = o.saveAtFrame ? Phase::kWaiting : Phase::kDone;
  g_load = o.loadSlot >= 0 ? Phase::kWaiting : Phase::kDone;
}

void StepSaveOptions(uint32_t frame) {
  const Options& o = GetOptions();
  CMSaveImage* image = GetActiveSaveImage();
  if (g_load == Phase::kWaiting && image) {
    // Slots 1..4 load their own save; 0 is the rewrite's save "0", loaded
    // here as the automatic load's slot 0.
    CreateSaveMng();
    CMSaveMng* save = GetSaveMng();
    const bool started = save && save->Start(0, o.loadSlot, image->GetData(), image->GetDataSize(), nullptr);
    if (!started) {
      TraceLine(TraceTopic::kSave, "load=%d", -2);
      Failed(false, -2);
      DestroySaveMng();
      g_load = Phase::kDone;
    } else {
      g_load = Phase::kRunning;
    }
  } else if (g_load == Phase::kRunning) {
    const int32_t r = PollSaveResult();
    if (r != 0) {
      TraceLine(TraceTopic::kSave, "load=%d", r);
      if (r == -1) {
        // With the versus and exchange menu as the first process the save
        // gives only its block: the menu runs with the loaded player.
        if (o.startProcess == kVersusMenuProcess) {
          // The menu's entry takes the player from the block.
          if (!GetSaveBlock()) CreateSaveBlock();
          if (image->DoLoad(2)) SetSaveBlockFlags(GetSaveBlockFlags() | kBlockSnapshot);
          else Failed(false, -2);
        } else if (CMProcMng* mng = GetProcMng()) {
          mng->LoadGame();
        }
      } else {
        Failed(false, r);
      }
      g_load = Phase::kDone;
    }
  }
  if (g_save == Phase::kWaiting && frame >= o.saveAtFrame && g_load == Phase::kDone && image && image->CanSaveNow() &&
      image->Save(0) && Decodes(image)) {
    // A load at start-up leaves its outcome behind; the poll would take it
    // for this save's.
    ClearSaveResult();
    if (StartSaveToSlot(4, o.saveAtSlot, image->GetData(), image->GetDataSize())) {
      g_save = Phase::kRunning;
    } else {
      TraceLine(TraceTopic::kSave, "result=%d", -2);
      Failed(true, -2);
      g_save = Phase::kDone;
    }
  } else if (g_save == Phase::kRunning) {
    const int32_t r = PollSaveResult();
    if (r != 0) {
      TraceLine(TraceTopic::kSave, "result=%d", r);
      if (r != -1) Failed(true, r);
      g_save = Phase::kDone;
    }
  }
}

bool SaveOptionsBusy() { return g_save == Phase::kRunning; }

void FinishSaveOptions() {
  const Options& o = GetOptions();
  if (g_save != Phase::kDone) {
    std::fprintf(stderr, "vosk: --save-at %u:%d: the run ended before the save %s\n", o.saveAtFrame, o.saveAtSlot,
                 g_save == Phase::kRunning ? "finished" : "could be made");
    g_failed = true;
  }
  if (g_load != Phase::kDone) {
    std::fprintf(stderr, "vosk: --load-slot %d: the run ended before the load finished\n", o.loadSlot);
    g_failed = true;
  }
  g_save = g_load = Phase::kDone;
}

bool SaveOptionsFailed() { return g_failed; }
