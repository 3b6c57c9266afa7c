// vosktool event: the event id and object kind conversion, listed for script
// authors, and an event script played over the stand-ins.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/CMBitStream.h"
#include "flow/CMEventMng.h"
#include "flow/CMEventScript.h"
#include "flow/EventIdKind.h"
#include "tests/common/ValObjStandIn.h"
#include "tools/Command.h"
#include "tools/writers/ArchiveWriter.h"

namespace {

const char kHelp[] =
    "usage: vosktool event ids\n"
    "       vosktool event run FILE.sc1 [--scenario N | --area N | --sub N | --talk ID]\n"
    "                              [--steps K] [--save OUT] [--load IN]\n"
    "ids lists the conversion between event ids and object kinds: one line per\n"
    "event id 0..759, \"ID KIND BACK\" (KIND is the object kind the id gives, in\n"
    "decimal, 0x40000000 added for second forms; BACK the id that kind gives back),\n"
    "then one line \"kind K -> ID\" for each kind that no id gives but that still\n"
    "converts to an id.\n"
    "run makes the event manager over FILE in place of the disc's \"dvdtest/event.sc1\"\n"
    "(its top runs), loads the 888-byte event variables of --load IN, starts the entry\n"
    "asked for (--scenario N: entry 1 with n10 = N; --area N: entry 5 with n0 = N;\n"
    "--sub N: entry 2 with n0 = N; --talk ID: the scene object's label or entry 3\n"
    "with n0 = ID), then plays K steps (default 100) over the stand-ins: the event's\n"
    "update while an entry runs, the trigger checks once it has ended. It prints\n"
    "\"step S entry E n0 V\" for each entry started (step 0: the start asked for;\n"
    "E -1 for a trigger zone's label),\n"
    "\"step S message G I\" for each message-file text the talk window shows, and at\n"
    "the end \"nK=V\" for every non-zero n variable; --save OUT writes the 888-byte\n"
    "variable block.\n"
    "Exit status: 0 played, 1 FILE, IN or OUT unusable, 2 usage.\n";

int Usage() {
  return vosktool::UsageError(kHelp);
}

// Takes the whole string or nothing: "12" gives 12, "12x" stops strtol at the x and fails. The
// lower bound is written as a subtraction because 2147483648 does not fit a 32-bit long.
bool ParseInt(const std::string& s, int32_t* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (*end != 0 || v < -2147483647L - 1 || v > 2147483647L) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

int Ids() {
  for (int32_t id = 0; id < kEventIdCount; ++id) {
    uint32_t kind = EventIdToKind(id);
    // The kind is converted straight back, so an id that shares its kind with another shows up as
    // a line whose first and last numbers differ.
    std::printf("%d %u %d\n", id, kind, KindToEventId(kind));
  }
  for (uint32_t kind : kExtraKinds) std::printf("kind %u -> %d\n", kind, KindToEventId(kind));
  return 0;
}

struct RunArgs {
  std::string file, save, load;
  // Stays 0 when no start option is given; Play then begins with the trigger checks, and value is
  // not used.
  char start = 0;  // 's' scenario, 'a' area, 'u' sub-entry, 't' talk
  int32_t value = 0;
  int32_t steps = 100;
};

bool ParseRun(const std::vector<std::string>& args, RunArgs* run) {
  if (args.size() < 2) return false;
  run->file = args[1];
  // args[0] is "run" and args[1] the script, so options begin at 2 and are read in pairs.
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    // No option stands alone, so a last word without a value is a usage error.
    if (i + 1 >= args.size()) return false;
    const std::string& v = args[++i];
    char start = a == "--scenario" ? 's' : a == "--area" ? 'a' : a == "--sub" ? 'u' : a == "--talk" ? 't' : 0;
    if (start) {
      // One start at most: a second start option is refused, even when it repeats the first.
      if (run->start || !ParseInt(v, &run->value)) return false;
      run->start = start;
    } else if (a == "--steps") {
      if (!ParseInt(v, &run->steps) || run->steps < 0) return false;
    } else if (a == "--save") {
      run->save = v;
    } else if (a == "--load") {
      run->load = v;
    } else {
      return false;
    }
  }
  return true;
}

// Reads n0 when called, so it must follow the start call to show the value that start left there.
void PrintEntry(int32_t step, int32_t entry) {
  std::printf("step %d entry %d n0 %d\n", step, entry, GetEventMng()->GetScript()->GetVariable('n', 0));
}

// Returns the exit status, 0 or 1. Both input files are read and checked before anything global is
// made, so the early returns have nothing to tear down.
int Play(const RunArgs& run) {
  std::vector<uint8_t> text, block;
  std::string error;
  if (!writers::ReadWholeFile(run.file, &text, &error)) {
    std::fprintf(stderr, "vosktool event run: %s\n", error.c_str());
    return 1;
  }
  if (!run.load.empty()) {
    if (!writers::ReadWholeFile(run.load, &block, &error)) {
      std::fprintf(stderr, "vosktool event run: %s\n", error.c_str());
      return 1;
    }
    // The block has one fixed size; a shorter or longer file is refused before the reader sees it.
    if (block.size() != kEventVariableBytes) {
      std::fprintf(stderr, "vosktool event run: \"%s\" holds %zu bytes, not the %u of the event variables\n",
                   run.load.c_str(), block.size(), kEventVariableBytes);
      return 1;
    }
  }
  CreatePlayerStandIn();
  CMEventMng::CreateFromText(reinterpret_cast<const char*>(text.data()), static_cast<uint32_t>(text.size()));
  CMEventMng* mng = GetEventMng();
  CMEventScript* script = mng->GetScript();
  script->CreateSceneSet();
  // An empty block means no --load, since a loaded one has passed the size check. Loading comes
  // before the start below, so the entry runs with the loaded variables.
  if (!block.empty()) {
    CMBitReader reader;
    reader.Init(block.data(), static_cast<uint32_t>(block.size()));
    mng->LoadState(7, &reader);
  }
  // True while an event is in progress. It decides whether a step updates the event or runs the
  // checks, and any start option makes it true from step 1.
  bool inEvent = run.start != 0;
  switch (run.start) {
    case 's':
      mng->StartScenario(run.value);
      PrintEntry(0, 1);
      break;
    case 'a':
      mng->StartAreaEntry(run.value);
      PrintEntry(0, 5);
      break;
    case 'u':
      mng->StartSubEntry(run.value);
      PrintEntry(0, 2);
      break;
    case 't':
      mng->TalkToObject(run.value);
      PrintEntry(0, 3);  // no scene object carries an id before the event commands
      break;
    default:
      break;
  }
  // Taken after the start call, so the loop reports only messages that raise the serial from step
  // 1 on.
  uint32_t messages = script->GetMessageSerial();
  for (int32_t step = 1; step <= run.steps; ++step) {
    if (inEvent) {
      // Update gives 0 while the event goes on. The step that ends an event does no checks; they
      // begin with the next step, so two events are at least one step apart.
      inEvent = mng->Update() == 0;
    } else {
      mng->SyncPlayerPosition();
      // The checks run in a fixed order, zones, watches, then the queue, and the first that
      // succeeds ends the search, so a step starts at most one event.
      if (mng->CheckTriggers(false)) {
        PrintEntry(step, -1);
        inEvent = true;
      } else if (mng->CheckWatches()) {
        // CheckWatches and CheckQueuedEvent are each followed by their own start call, and n0 is
        // printed after it; the zone check above needs no such second call.
        mng->StartTriggered();
        PrintEntry(step, 0);
        inEvent = true;
      } else if (mng->CheckQueuedEvent()) {
        mng->StartQueued();
        PrintEntry(step, 0);
        inEvent = true;
      }
    }
    // Compares serials, not texts, so the same message shown again in a later step is printed
    // again. If the serial moves more than once within a step, only the last message is printed.
    if (script->GetMessageSerial() != messages) {
      messages = script->GetMessageSerial();
      std::printf("step %d message %d %d\n", step, script->lastMessageGroup, script->lastMessageIndex);
    }
  }
  for (int i = 0; i < 60; ++i)
    if (int32_t v = script->GetVariable('n', i)) std::printf("n%d=%d\n", i, v);
  int status = 0;
  if (!run.save.empty()) {
    // Zero-filled at full size, so the saved file has the length --load demands, and bytes the
    // writer leaves alone are 0.
    std::vector<uint8_t> out(kEventVariableBytes, 0);
    CMBitWriter writer;
    writer.Init(out.data(), kEventVariableBytes);
    mng->SaveState(&writer);
    // The flush must come before the file is written, so that bits still held by the writer reach
    // the buffer.
    writer.Flush();
    if (!writers::WriteWholeFile(run.save, out, &error)) {
      std::fprintf(stderr, "vosktool event run: %s\n", error.c_str());
      // Only noted, not returned, so a failed save still goes through the teardown below.
      status = 1;
    }
  }
  CMEventMng::Destroy();
  DestroyPlayerStandIn();
  return status;
}

// Help is looked for first, so it wins over the checks of the other arguments.
int Run(const std::vector<std::string>& args) {
  if (vosktool::PrintedHelp(args, kHelp)) return 0;
  if (args.size() == 1 && args[0] == "ids") return Ids();
  RunArgs run;
  if (args.empty() || args[0] != "run" || !ParseRun(args, &run)) return Usage();
  return Play(run);
}

}  // namespace

VOSKTOOL_COMMAND("event", "list the event id conversion; play an event script over the stand-ins", Run);
