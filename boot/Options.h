// The game program's command-line options: one plain struct and one parser
// over a table with a row per option, so a new option is one field and one row.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct Options {
  bool help = false;     // --help
  bool version = false;  // --version: version and heap, then exit
  // --frames N: run N frames headless on the unthrottled virtual clock (a
  // vblank passes whenever the game waits for one), then quit through the
  // normal exit path. 0: run in real time until asked to quit.
  uint32_t frames = 0;
  std::string disc;    // --disc PATH: disc image or extracted disc folder
  std::string host;    // --host DIR: the host0: folder
  std::string ms;      // --ms DIR: the memory stick folder
  std::string record;  // --record FILE: record the pad into FILE
  std::string replay;  // --replay FILE: replay a pad recording
  std::string padScript;  // --pad-script FILE
  int32_t geDumpFrame = -1;  // --ge-dump-at F DIR: dump frame F's display lists into DIR
  std::string geDumpDir;
  std::string screenshotAt;  // --screenshot-at F1,F2,...: screenshots at those frames
  bool headless = false;     // --headless: no window even where there is a display
  std::string dumpPng;       // --dump-png DIR: every flipped frame as a PNG in DIR
  // --start-process ID[:PARAM]: the process manager's first process, and
  // SetParam(PARAM) on it when given. 0: the sequence chooses.
  int32_t startProcess = 0;
  int32_t language = -1;  // --language N: the settings' language index (0..8), -1 the game's own
  bool hasStartParam = false;
  // --map N[,E]: the map view (process 16) of map N at entry E; -1 = none.
  int32_t mapNo = -1;
  int32_t mapEntry = 0;
  int32_t facilityType = -1;  // --facility TYPE[,TOWN]: opened over the field of --map
  int32_t facilityTown = 0;
  // --companion-flags N: bits joined to the map data holder's flag word.
  uint32_t companionFlags = 0;
  uint32_t startParam = 0;
  // --widget NAME[:ARGS]: the widget screen of one widget instead of the
  // sequence's choice (flow/CKWidgetProc.h).
  std::string widget;
  std::string traceTopics;   // --trace TOPICS FILE: comma list of topics
  std::string traceFile;     // "-" is standard error
  bool noMemoryStick = false;  // --no-memory-stick: the slot is empty
  std::string saveAnswers;     // --save-answers LIST: the save dialogs' scripted answers
  uint32_t saveAtFrame = 0;    // --save-at F:SLOT: a list save of the running game at step F
  int32_t saveAtSlot = 0;
  int32_t loadSlot = -1;       // --load-slot SLOT: the game starts from that save
  int32_t menuGroup = -1;      // --menu-group G[:STEP]: a menu group request at logic step STEP
  uint32_t menuGroupStep = 1;
  bool drawDebug = false;      // --draw-debug: the current process's DrawDebug after its Draw
  // --audio sdl|null|wav:FILE: the sound output. Empty: SDL2 (the null sink
  // when there is no device), or null under --frames.
  std::string audio;
  // --drop TABLE@X,Y,Z (repeatable): a placed object there drops the table's
  // rewards on the field's first step.
  std::vector<std::string> drops;
  // --spawn KIND[:VARIANT]@X,Y,Z (repeatable): one enemy made there through
  // the enemy factory once the field is built.
  std::vector<std::string> spawns;
  // --gimmick ID@X,Y,Z (repeatable): gimmick ID made there on the field's
  // first step, as an event script makes it.
  std::vector<std::string> gimmicks;
  std::vector<std::string> npcs;  // --npc, each "ID@X,Y,Z[;...]"
  // --clock-speed N: the real clock's game time runs N times the host's.
  uint32_t clockSpeed = 1;
  // The ad-hoc host layer: --instance N (0: the default profile), its base
  // port and the fault plan its stacks apply to what they send.
  int32_t instance = 0;
  uint16_t adhocPort = 51820;
  std::string adhocFaults;
  // Not an option: the program sets it so that a file missing from the disc
  // ends the run with an error (tests over an empty disc leave it off).
  bool stopOnMissingFile = false;
};

// The frames of a "F1,F2,..." list (each 1 or more); false when malformed.
bool ParseFrameList(const std::string& text, std::vector<uint32_t>* out);

// False, with a one-line reason in *error, for an unknown option, a missing
// or malformed value.
bool ParseOptions(int argc, const char* const* argv, Options* out, std::string* error);
void PrintUsage(std::FILE* to);

// Where a --record or --replay FILE lives: a bare name (no '/') is a file in
// the host0: folder, anything else an ordinary path, absolute or relative to
// the current folder ("./keys.bin" for one here).
std::string PadKeyFilePath(const std::string& file);

// The options of this run (set by the program's main before start-up).
const Options& GetOptions();
void SetOptions(const Options& options);
