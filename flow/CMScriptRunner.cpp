// The common script commands and the per-frame run loop.
#include "flow/CMScriptRunner.h"

#include "core/CMPadMng.h"
#include "core/CMSystemConfig.h"
#include "core/Trace.h"
#include "flow/CMProc.h"
#include "flow/CMProcMngImp.h"
#include "flow/CMRelaunch.h"
#include "flow/CMScriptTask.h"

// Drives a script by alternating between interpreting and waiting. Run interprets until a command
// installs a wait task through Block, then polls that task on this call and later ones, and goes
// on with the script once it finishes. The runner owns the wait task and the voices in its sound
// slots, and ends both in its destructor. Commands on the process manager go through
// ExecProcessCommand, and numbers without a case in ExecCommand go to ExecExtended, which a
// derived class can override.
CMScriptRunner::CMScriptRunner() = default;

CMScriptRunner::~CMScriptRunner() {
  for (int i = 0; i < kSoundSlots; ++i) StopSound(i);
  delete waitTask_;
}

uint8_t CMScriptRunner::Run(int32_t value) {
  // Kept for CMWaitProcessExit, which reads it back through GetRunValue when it is polled below.
  runValue_ = value;
  for (;;) {
    if (!waitTask_) {
      Interpret();
      // A bounded caller's step ends once its lines are spent.
      if (lineBudget_ == 0) break;
      // A path that runs off the end without blocking would spin here for ever.
      if (!waitTask_ && AtEnd()) break;
      // Goes round to poll a task just installed, so its first poll falls in the same call as the
      // command.
      continue;
    }
    // An unfinished task stays for the next call; after a finished one the script resumes within
    // this call.
    if (!waitTask_->Update()) break;
    delete waitTask_;
    waitTask_ = nullptr;
  }
  return exitCode_;
}

void CMScriptRunner::StartEntry(int32_t k) {
  SetWaitTask(nullptr);
  ResetBlocks(thread_);
  JumpToEntry(k);
  // Command 10 leaves 1 here, which Run would keep returning after the restart. Sound slots are
  // not touched, so their voices play on.
  exitCode_ = 0;
}

void CMScriptRunner::JumpToLabel(int32_t k) {
  SetWaitTask(nullptr);
  ResetBlocks(thread_);
  Goto(k);
  exitCode_ = 0;
}

void CMScriptRunner::StopSound(int32_t i) {
  if (i < 0 || i >= kSoundSlots || soundSlots_[i] == -1) return;
  GetScriptServices()->StopSe(soundSlots_[i]);
  // -1 marks the slot empty, so a repeated stop or the destructor does not pass the old handle on
  // again.
  soundSlots_[i] = -1;
}

void CMScriptRunner::SetWaitTask(CMScriptTask* task) {
  // Handing in the task already installed must not delete it, or waitTask_ would dangle.
  if (waitTask_ != task) delete waitTask_;
  waitTask_ = task;
}

uint32_t CMScriptRunner::Block(CMScriptTask* task) {
  SetWaitTask(task);
  return 1;
}

uint32_t CMScriptRunner::ExecCommand() {
  int32_t op = opcode_;
  int32_t a0 = intArgs_[0], a1 = intArgs_[1];
  uint32_t result = 0;
  int32_t state = kRunning;
  CMScriptServices* services = GetScriptServices();
  switch (op) {
    case 0:  // else
      // kIfFalse is left only by a false "if" as the thread's last command, so the else block is
      // entered just in that case. After a true "if" the state is kRunning and the block is
      // skipped.
      if (threadState_[thread_] != kIfFalse) SkipBlock(1);
      break;
    case 1:
    case 12:
    case 13:
    case 31: break;
    case 2:  // if
      if (a0 == 0) {
        SkipBlock(1);
        state = kIfFalse;
      }
      break;
    case 3:  // call
      // Pushed before Goto overwrites the thread's pc, while that still lies in the caller;
      // command 4 comes back through PopBlock alone.
      PushBlock(kBlockCall);
      Goto(a0);
      break;
    case 4: PopBlock(kBlockCall); break;
    case 5:
      UnwindToLoop();
      Goto(a0);
      break;
    case 6: SetEntry(static_cast<int16_t>(a0), static_cast<int16_t>(a1)); break;
    case 7: JumpToEntry(a0); break;
    // The argument is halved: 4 gives a count of 2, polled to 1 in this Run, 0 in the next and -1
    // in the one after, where the script resumes. An argument of 0 or 1 resumes in this same Run.
    case 8: result = Block(new CMWaitFrames(a0 / 2)); break;
    case 9: result = Block(new CMWaitFramesOrStart(a0 / 2)); break;
    case 10:
      // Run returns this 1 on each call from here on, as the wait does not end until StartEntry,
      // JumpToLabel or another SetWaitTask replaces it.
      exitCode_ = 1;
      result = Block(new CMWaitForever);
      break;
    case 11:  // while
      if (a0 != 0) {
        EnterBlock();
        // The loop block gets the position of the while statement itself, so that coming back to
        // it tests the condition again.
        PushBlockAt(kBlockLoop, GetStatementPc());
      } else {
        SkipBlock(1);
      }
      break;
    case 14:
      if (a0 >= 0 && a0 < kThreads) {
        pc_[a0] = LabelOffset(a1);
        threadState_[a0] = kEntered;
      }
      break;
    case 15:
      if (a0 >= 0 && a0 < kThreads) threadState_[a0] = kRunning;
      break;
    case 16: threadState_[1] = threadState_[2] = threadState_[3] = kRunning; break;
    case 17:
      // The conditional form of command 5: a0 is the condition and the label moves to a1.
      if (a0 != 0) {
        UnwindToLoop();
        Goto(a1);
      }
      break;
    case 18:
      // Cleared first because the new task is polled in this same Run and would otherwise take the
      // value that Run was called with. A halved count of 0, from an argument of 0 or 1, waits
      // without a time-out.
      runValue_ = 0;
      result = Block(new CMWaitProcessExit(this, a0 / 2));
      break;
    case 22:
      ClosePadSlot(0);
      OpenPadSlot(0, kPadSlotLive);
      break;
    case 23:
      ClosePadSlot(0);
      OpenPadSlot(0, kPadSlotReplayDisc);
      break;
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29: services->Fade(op); break;
    case 183: services->MusicLoad(a0); break;
    case 184: services->MusicPlay(a0); break;
    case 185: services->MusicFadeOut(30); break;
    case 186: services->MusicUnloadCurrent(); break;
    case 187: services->MusicPopTo(0); break;
    case 188: services->PlaySe(a0); break;
    case 189:
      if (a0 >= 0 && a0 < kSoundSlots) {
        // The old voice must stop before its handle is overwritten, or nothing could stop it
        // later. Command 188 keeps no handle, so command 190 cannot reach its sounds.
        StopSound(a0);
        soundSlots_[a0] = services->PlaySe(a1);
      }
      break;
    case 190: StopSound(a0); break;
    case 250: result = Block(new CMWaitLoader); break;
    case 259: RequestBrowserLaunch(); break;
    case 275: SetVariable("n0", static_cast<int32_t>(GetSystemConfig()->GetRomKind())); break;
    case 19:
    case 20:
    case 21:
    case 205:
    case 206:
    case 210:
    case 211:
    case 212:
    case 213:
    case 257:
    case 258:
    case 274:
    case 276: result = ExecProcessCommand(op, a0); break;
    default: result = ExecExtended(op); break;
  }
  // Overwrites whatever a case stored for the current thread, so commands 14 to 16 have a lasting
  // effect only on the other threads.
  threadState_[thread_] = state;
  return result;
}

// Commands on the process manager; nothing happens before it exists.
uint32_t CMScriptRunner::ExecProcessCommand(int32_t op, int32_t a0) {
  CMProcMng* mng = GetProcMng();
  if (!mng) return 0;
  switch (op) {
    case 19: mng->ChangeProcess(a0); break;
    case 20:
      // The number is set before the switch so that it is in place when the movie process is asked
      // for.
      mng->SetMovieNumber(static_cast<uint32_t>(a0));
      mng->ChangeProcess(kProcMovie);
      break;
    case 21: mng->DeleteProcess(); break;
    case 205: mng->StartNewGame(); break;
    case 206: mng->LoadGame(); break;
    case 210: mng->ShowCaption(a0); break;
    case 211:
      if (CMTelop* caption = mng->GetCaption()) caption->FadeIn(a0);
      break;
    case 212:
      if (CMTelop* caption = mng->GetCaption()) caption->FadeOut(a0);
      break;
    case 213:
      if (CMProc* title = mng->GetTitleProc()) {
        TraceLine(TraceTopic::kProcess, "param=%u", static_cast<uint32_t>(a0));
        title->SetParam(static_cast<uint32_t>(a0));
      }
      break;
    case 257: mng->SetAutoScreenshot(1); break;
    case 258: mng->SetAutoScreenshot(0); break;
    // n0 becomes 1 only if a save image exists and its header reads; without a manager n0 keeps
    // its old value.
    case 274: SetVariable("n0", mng->GetSaveImage() && mng->GetSaveImage()->ReadHeader() ? 1 : 0); break;
    case 276: mng->SwapByteFlag(a0 != 0); break;
    default: break;
  }
  return 0;
}
