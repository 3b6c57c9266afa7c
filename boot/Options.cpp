// The option table and its parser.
#include "boot/Options.h"

#include "platform/Adhoc.h"
#include "platform/SaveData.h"
#include "platform/Time.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/Trace.h"
#include "enemies/DevSpawns.h"
#include "field/DevDrops.h"
#include "field/DevNpcs.h"
#include "flow/CKWidgetProc.h"

namespace {

// Held for the whole run. RunGame fills it before it creates the game thread, and the readers take
// no lock, so it must not change once the threads run.
Options g_options;

// Takes the whole text as one decimal number or fails, leaving *out as it was. Null and empty text
// fail too, and the parsers of pairs and frame lists rely on that to refuse a missing part.
bool ParseU32(const char* text, uint32_t* out) {
  // The minus sign is refused up front because strtoul accepts one and returns the negated value
  // as a large unsigned number.
  if (!text || !*text || *text == '-') return false;
  // strtoul sets errno on overflow but does not clear it on success, so an error left by an
  // earlier call would look like a bad number.
  errno = 0;
  char* end = nullptr;
  unsigned long v = std::strtoul(text, &end, 10);
  // The end test refuses "12x", where strtoul stops at the x. The range test matters where
  // unsigned long has 64 bits: 4294967296 then parses without an error but does not fit.
  if (errno != 0 || *end != '\0' || v > UINT32_MAX) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

// Both ends are inclusive: {1, 34} takes 1 and 34.
struct Bounds {
  uint32_t lo, hi;
};

bool ParseWithin(const char* text, Bounds b, uint32_t* out) {
  uint32_t v = 0;
  if (!ParseU32(text, &v) || v < b.lo || v > b.hi) return false;
  *out = v;
  return true;
}

// "A" or "A<sep>B". B keeps what it held when it is left out; `given` says
// whether it was there.
bool ParsePair(const std::string& text, char sep, Bounds a, Bounds b, uint32_t* first, uint32_t* second,
               bool* given = nullptr) {
  // Without a separator `at` is npos, and substr(0, npos) below is then the whole text, so "A"
  // alone needs no case of its own.
  const size_t at = text.find(sep);
  if (given) *given = at != std::string::npos;
  if (!ParseWithin(text.substr(0, at).c_str(), a, first)) return false;
  // A separator with nothing after it is malformed, not a left-out B: "5:" passes an empty tail to
  // ParseU32, which fails. *first is already written by then, which does no harm as ParseOptions
  // drops its working copy on failure.
  return at == std::string::npos || ParseWithin(text.c_str() + at + 1, b, second);
}

// The upper bound must not pass INT32_MAX, or the cast could turn negative. Negative text never
// parses, which leaves negative values free to mean "not given", as the tests on mapNo and
// facilityType read them.
bool ParseSigned(const char* text, Bounds b, int32_t* out) {
  uint32_t v = 0;
  // The comma expression ends in true because the assigned value itself would read as false for a
  // valid 0.
  return ParseWithin(text, b, &v) && (*out = static_cast<int32_t>(v), true);
}

// As ParsePair into two signed options, the second 0 when it is left out.
bool ParseSignedPair(const char* text, Bounds a, Bounds b, int32_t* first, int32_t* second) {
  uint32_t u = 0, v = 0;
  // Parsed into locals first, so neither option changes unless both numbers are good. "12" gives
  // 12 and 0, "12,3" gives 12 and 3.
  if (!ParsePair(text, ',', a, b, &u, &v)) return false;
  *first = static_cast<int32_t>(u);
  *second = static_cast<int32_t>(v);
  return true;
}

// A repeatable option keeps its text for the field, once its parser takes it.
template <typename T>
bool KeepIfParsed(bool (*parse)(const char*, T*), const char* text, std::vector<std::string>* kept) {
  // The parsed value is only a check and is dropped. GameMain parses the kept text again when it
  // hands the entries over, so both places must use the same parser.
  T parsed;
  return parse(text, &parsed) && (kept->push_back(text), true);
}

// Each row takes its values from args (as many as `values` says) and stores
// them; false when a value is malformed.
struct Row {
  // Compared in full with the argument, so there are no abbreviations and no "--name=value" form.
  const char* name;
  // How many arguments `apply` may read. ParseOptions checks that they exist before the call and
  // skips as many after it, so a row that reads more could run past argv.
  int values;
  const char* valueNames;
  const char* help;
  // A plain function pointer, so the lambdas in the table cannot capture; what they need comes
  // through `o` and `args`.
  bool (*apply)(Options& o, const char* const* args);
};

// The parser and the help text both work from this table, and the help lists the rows in this
// order. A rule that spans two options belongs in CheckOptions, since options may come in either
// order on the command line.
const Row kRows[] = {
    {"--help", 0, "", "list the options and exit", [](Options& o, const char* const*) { return o.help = true; }},
    {"--version", 0, "", "print the version and the game heap, then exit",
     [](Options& o, const char* const*) { return o.version = true; }},
    {"--frames", 1, "N", "run N frames headless on the virtual clock, then quit",
     [](Options& o, const char* const* a) { return ParseU32(a[0], &o.frames) && o.frames > 0; }},
    {"--disc", 1, "PATH", "disc image or extracted disc folder",
     [](Options& o, const char* const* a) { return o.disc = a[0], true; }},
    {"--host", 1, "DIR", "folder behind host0:", [](Options& o, const char* const* a) { return o.host = a[0], true; }},
    {"--ms", 1, "DIR",
     "folder behind the memory stick ms0:", [](Options& o, const char* const* a) { return o.ms = a[0], true; }},
    {"--record", 1, "FILE", "record the pad into FILE (written when the game ends)",
     [](Options& o, const char* const* a) { return o.record = a[0], true; }},
    {"--replay", 1, "FILE", "replay the pad recording FILE",
     [](Options& o, const char* const* a) { return o.replay = a[0], true; }},
    {"--pad-script", 1, "FILE",
     "drive the pad from the script FILE, one command a line (# comments): press B[+B...] [N], hold B[+B...] N, "
     "idle N, wait PROBE VALUE [LIMIT] (default 900 steps; exit 3 when it runs out), quit. Buttons: up down left "
     "right confirm cancel square triangle l r select start. Probes: process group focus mode flags session "
     "connected pairs candidates (the matching peers heard) notice exchange versus (the versus menu's step: 0 "
     "loading, 1 building, 2 input, 3 in a menu group, 4 done; none without the menu)",
     [](Options& o, const char* const* a) { return o.padScript = a[0], true; }},
    {"--ge-dump-at", 2, "F DIR", "dump frame F's display lists into DIR",
     [](Options& o, const char* const* a) {
       o.geDumpDir = a[1];
       // Frame 0 passes here on purpose of the bounds and is turned down in CheckOptions, which
       // has a clearer message for it.
       return ParseSigned(a[0], {0, INT32_MAX}, &o.geDumpFrame);
     }},
    {"--screenshot-at", 1, "F1,F2,...", "save screenshots at these frames",
     [](Options& o, const char* const* a) { return o.screenshotAt = a[0], ParseFrameList(o.screenshotAt, nullptr); }},
    {"--headless", 0, "", "no window: flipped frames stay in video memory",
     [](Options& o, const char* const*) { return o.headless = true; }},
    {"--dump-png", 1, "DIR", "write every flipped frame as a PNG into DIR",
     [](Options& o, const char* const* a) { return o.dumpPng = a[0], true; }},
    {"--start-process", 1, "ID[:PARAM]", "start with process ID (1..34), then SetParam(PARAM) when given",
     [](Options& o, const char* const* a) {
       uint32_t id = 0;
       // hasStartParam tells "24:0" from "24": the parameter is 0 in the first and absent in the
       // second, and GameMain passes the flag on with the value.
       if (!ParsePair(a[0], ':', {1, 34}, {0, UINT32_MAX}, &id, &o.startParam, &o.hasStartParam)) return false;
       // IDs begin at 1, so 0 stays free to mean that no start process was asked for.
       o.startProcess = static_cast<int32_t>(id);
       return true;
     }},
    {"--language", 1, "N", "run in language N (0 Japanese, 1 US English, 2 Chinese, 3 Korean, 4..8 European)",
     [](Options& o, const char* const* a) { return ParseSigned(a[0], {0, 8}, &o.language); }},
    {"--map", 1, "N[,E]", "start with the map view of map N (0..255) at entry E (0 by default)",
     [](Options& o, const char* const* a) {
       // The limit of 255 lets GameMain narrow the map number to uint8_t without loss.
       return ParseSignedPair(a[0], {0, 255}, {0, 65535}, &o.mapNo, &o.mapEntry);
     }},
    {"--facility", 1, "TYPE[,TOWN]",
     "at the first free-play step of the field of --map, open the town facility of TYPE (0..6) for TOWN (0..5, 0 by "
     "default) as the event command does, until it closes",
     [](Options& o, const char* const* a) {
       return ParseSignedPair(a[0], {0, 6}, {0, 5}, &o.facilityType, &o.facilityTown);
     }},
    {"--companion-flags", 1, "N",
     "join N to the map data holder's flag word before each field is built (bit 0 brings the companion of id 2)",
     [](Options& o, const char* const* a) { return ParseU32(a[0], &o.companionFlags); }},
    {"--widget", 1, "NAME[:ARGS]", "show one widget over a grey frame instead of the game (forms below)",
     [](Options& o, const char* const* a) { return o.widget = a[0], !o.widget.empty(); }},
    {"--trace", 2, "TOPICS FILE",
     "write trace lines of the comma list TOPICS (process, save, camera, sound, field, objects, actors, status, player, hud, adhoc, enemies, spawns) to FILE (- for standard error)",
     [](Options& o, const char* const* a) {
       o.traceTopics = a[0];
       o.traceFile = a[1];
       // An empty file name is refused because OpenTrace reads it as no trace at all. The topics
       // are checked after the loop in ParseOptions, where the unknown one can be named.
       return !o.traceFile.empty();
     }},
    {"--drop", 1, "TABLE@X,Y,Z",
     "a placed object at X,Y,Z drops the rewards of drop table TABLE on the field's first step (repeatable)",
     [](Options& o, const char* const* a) { return KeepIfParsed(field::ParseDevDrop, a[0], &o.drops); }},
    {"--spawn", 1, "KIND[:VARIANT]@X,Y,Z",
     "once the field is built, the enemy factory makes one enemy of kind KIND (variant VARIANT) at X,Y,Z with "
     "near range 200 and sight range 300 (repeatable)",
     [](Options& o, const char* const* a) { return KeepIfParsed(enemies::ParseDevSpawn, a[0], &o.spawns); }},
    {"--gimmick", 1, "ID@X,Y,Z",
     "the field's gimmick maker makes gimmick ID at X,Y,Z on the field's first step, as an event script does "
     "(repeatable)",
     [](Options& o, const char* const* a) { return KeepIfParsed(field::ParseDevGimmick, a[0], &o.gimmicks); }},
    {"--npc", 1, "ID@X,Y,Z[;...]",
     "the field's character maker makes character ID (an id word: bit 30 the other look) at X,Y,Z on the "
     "field's first step, as an event script does (repeatable)",
     [](Options& o, const char* const* a) { return KeepIfParsed(field::ParseDevNpcs, a[0], &o.npcs); }},
    {"--no-memory-stick", 0, "", "run with the memory-stick slot empty",
     [](Options& o, const char* const*) { return o.noMemoryStick = true; }},
    {"--save-answers", 1, "LIST", "answers of the save and message dialogs, e.g. \"pick:3,yes\"",
     [](Options& o, const char* const* a) { return o.saveAnswers = a[0], savedata::ScriptedResponder(a[0]).Valid(); }},
    {"--menu-group", 1, "G[:STEP]",
     "at logic step STEP (1 by default) ask the menu for group G, as the command menu does (with --start-process 6 "
     "the group shows on its own; groups outside 0..13 are ignored)",
     [](Options& o, const char* const* a) {
       uint32_t g = 0;
       // A left-out STEP keeps the default already in menuGroupStep. STEP starts at 1 because the
       // frame loop numbers its first frame 1.
       if (!ParsePair(a[0], ':', {0, INT32_MAX}, {1, UINT32_MAX}, &g, &o.menuGroupStep)) return false;
       o.menuGroup = static_cast<int32_t>(g);
       return true;
     }},
    {"--save-at", 1, "F:SLOT",
     "at logic step F save the running game into slot SLOT (0..4); --frames waits for the save to finish",
     [](Options& o, const char* const* a) {
       uint32_t slot = 0;
       bool given = false;
       // Here the second part is required: "120:2" saves into slot 2 at step 120, while "120"
       // alone parses as a pair but fails on `given`.
       if (!ParsePair(a[0], ':', {1, UINT32_MAX}, {0, 4}, &o.saveAtFrame, &slot, &given) || !given) return false;
       o.saveAtSlot = static_cast<int32_t>(slot);
       return true;
     }},
    {"--load-slot", 1, "SLOT", "start the game from the save in slot SLOT (0..4); with --start-process 24 only its block is loaded and the menu runs with that player (the slot a trade then saves to)",
     [](Options& o, const char* const* a) { return ParseSigned(a[0], {0, 4}, &o.loadSlot); }},
    {"--draw-debug", 0, "", "draw the current process's debug overlay after each frame's draw",
     [](Options& o, const char* const*) { return o.drawDebug = true; }},
    {"--audio", 1, "sdl|null|wav:FILE",
     "sound through SDL2 (default; null under --frames), nowhere, or into a WAV file",
     [](Options& o, const char* const* a) {
       o.audio = a[0];
       // "wav:" is four characters, so a size above 4 means a file name follows; OpenAudioOutput
       // skips those four to get at it.
       return o.audio == "sdl" || o.audio == "null" || (o.audio.rfind("wav:", 0) == 0 && o.audio.size() > 4);
     }},
    {"--clock-speed", 1, "N",
     "run the real clock N times as fast (1..16): vblanks, system time, delays and the ad-hoc link's timers, "
     "as on a console N times as fast (no effect with --frames)",
     [](Options& o, const char* const* a) {
       return ParseWithin(a[0], {1, hosttime::kMaxClockSpeed}, &o.clockSpeed);
     }},
    // The ad-hoc host layer: profiles, ports and faults.
    {"--instance", 1, "N",
     "run as instance profile N (1..8): its own ms0: folder ($XDG_DATA_HOME/vosk/instance-N/ms0 unless --ms) and "
     "ad-hoc address; a second copy with the same N stops",
     [](Options& o, const char* const* a) { return ParseSigned(a[0], {1, 8}, &o.instance); }},
    {"--adhoc-port", 1, "B", "base UDP port of the loopback ad-hoc layer (slot s uses B+8s..B+8s+3 on 127.0.0.1)",
     [](Options& o, const char* const* a) {
       uint32_t b = 0;
       // The highest base is 65471, which fits uint16_t and leaves room for the slots above it:
       // slot 7 ends at B+59, at most 65530.
       if (!ParseWithin(a[0], {1, 65535 - 64}, &b)) return false;
       o.adhocPort = static_cast<uint16_t>(b);
       return true;
     }},
    {"--adhoc-faults", 1, "SPEC",
     "faults on what the ad-hoc layer sends: loss=P,dup=P,delay=A-Bms,cut=[datagram:|matching:]N[+LEN],"
     "cuts=random:MEAN:LEN,seed=S",
     [](Options& o, const char* const* a) {
       hostadhoc::FaultPlan f;
       // The plan is parsed only to validate the text; the options keep the text itself.
       return o.adhocFaults = a[0], hostadhoc::ParseFaults(o.adhocFaults, &f, nullptr);
     }},
};

}  // namespace

// Fails on empty text and leaves *out alone, so callers that ignore the result get an empty list
// when no frames were asked for. With a null `out` it only checks. Order and duplicates are kept.
bool ParseFrameList(const std::string& text, std::vector<uint32_t>* out) {
  std::vector<uint32_t> frames;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    uint32_t f = 0;
    // For the last item comma is npos, and substr cuts the oversized count to what is left. "5,10"
    // yields "5" and then "10"; "5," leaves an empty last item and fails. Frame 0 does not exist,
    // as the loop counts from 1.
    if (!ParseU32(text.substr(start, comma - start).c_str(), &f) || f == 0) return false;
    frames.push_back(f);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (out) *out = frames;
  return true;
}

namespace {

// Combinations that could never do what they ask, refused before start-up
// rather than silently skipped.
bool CheckOptions(const Options& o, std::string* error) {
  // PadSlotKind looks at the record file first and would never reach the replay file.
  if (!o.record.empty() && !o.replay.empty()) {
    *error = "--record and --replay cannot be used together";
    return false;
  }
  if (!o.widget.empty() && o.startProcess != 0) {
    *error = "--widget and --start-process cannot be used together";
    return false;
  }
  // GameMain applies the facility only inside its --map branch, so alone it would do nothing.
  if (o.facilityType >= 0 && o.mapNo < 0) {
    *error = "--facility needs --map";
    return false;
  }
  // --map sets a start process of its own, so it competes with both of the others.
  if (o.mapNo >= 0 && (o.startProcess != 0 || !o.widget.empty())) {
    *error = "--map cannot be used with --start-process or --widget";
    return false;
  }
  if (std::string why; !o.widget.empty() && !CKWidgetProc::CheckRequest(o.widget, &why)) {
    *error = "--widget: " + why;
    return false;
  }
  // Tested whether or not the option was given, so the default of geDumpFrame must not be 0.
  if (o.geDumpFrame == 0) {
    *error = "--ge-dump-at: frames count from 1";
    return false;
  }
  // What follows compares frame numbers with the length of the run, and a run without --frames has
  // no set end.
  if (o.frames == 0) return true;
  if (o.geDumpFrame > 0 && static_cast<uint32_t>(o.geDumpFrame) > o.frames) {
    *error = "--ge-dump-at " + std::to_string(o.geDumpFrame) + " lies past --frames " + std::to_string(o.frames);
    return false;
  }
  std::vector<uint32_t> shots;
  ParseFrameList(o.screenshotAt, &shots);
  for (uint32_t f : shots) {
    // The last frame itself is allowed: with --frames 100, frame 100 is still run and can be
    // captured.
    if (f <= o.frames) continue;
    *error = "--screenshot-at " + std::to_string(f) + " lies past --frames " + std::to_string(o.frames);
    return false;
  }
  return true;
}

}  // namespace

// Works on a local copy, so *out changes only when every option and every combination is accepted;
// *error is set when it returns false. A repeated option overwrites its earlier value, except the
// ones kept in lists, which add up.
bool ParseOptions(int argc, const char* const* argv, Options* out, std::string* error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const Row* row = nullptr;
    for (const Row& r : kRows)
      if (std::strcmp(argv[i], r.name) == 0) row = &r;
    if (!row) {
      *error = std::string("unknown option '") + argv[i] + "' (try --help)";
      return false;
    }
    // argc - 1 is the last valid index. For "vosk --ge-dump-at 5", i is 1 and argc 3, so 1 + 2 > 2
    // and the missing folder is reported.
    if (i + row->values > argc - 1) {
      *error = std::string(row->name) + " needs " + row->valueNames;
      return false;
    }
    // Values are taken as they come, even when they look like options: "--record --headless"
    // records into a file named --headless.
    if (!row->apply(o, argv + i + 1)) {
      *error = std::string("bad value for ") + row->name + " (expected " + row->valueNames + ")";
      return false;
    }
    i += row->values;
  }
  std::string unknown;
  // Only checks the names, with no output to write to; OpenTrace sets the topics again with the
  // opened file.
  if (!o.traceFile.empty() && !SetTraceTopics(o.traceTopics, nullptr, &unknown)) {
    *error = "unknown trace topic '" + unknown + "' (known topics: " + TraceTopicNames() + ")";
    return false;
  }
  return CheckOptions(o, error) && (*out = o, true);
}

void PrintUsage(std::FILE* to) {
  std::fprintf(to, "usage: vosk [options]\n\noptions:\n");
  for (const Row& r : kRows) {
    std::string left = std::string(r.name) + (r.values ? " " : "") + r.valueNames;
    std::fprintf(to, "  %-28s %s\n", left.c_str(), r.help);
  }
  std::fprintf(to, "\nThe widgets of --widget:\n");
  const std::string widgets = CKWidgetProc::DescribeForms();
  // Every line of the text must end in a newline. Without the last one, find returns npos, npos +
  // 1 wraps to 0 and the loop starts over.
  for (size_t at = 0, end; at < widgets.size(); at = end + 1) {
    end = widgets.find('\n', at);
    std::fprintf(to, "  %s\n", widgets.substr(at, end - at).c_str());
  }
  std::fprintf(to,
               "\nThe FILE of --record and --replay: a bare name (keys.bin) is a file in the\n"
               "host0: folder; a path with a '/' (./keys.bin, ../keys.bin, /tmp/keys.bin) is\n"
               "taken as it is, absolute or from the current folder.\n"
               "\nControls (keyboard keys, gamepad buttons, the key map file, leaving the\n"
               "window): see \"Controls\" in README.md.\n");
}

// "keys.bin" becomes "host0:keys.bin" and "./keys.bin" becomes "file:./keys.bin".
// CheckPadFileOptions measures the length with the prefix included and looks for "host0:" to word
// its message. Callers skip an empty name first, as it would give a bare "host0:".
std::string PadKeyFilePath(const std::string& file) {
  return (file.find('/') == std::string::npos ? "host0:" : "file:") + file;
}

// Returns a reference to the shared object, not a copy, so a later SetOptions shows through
// references already held.
const Options& GetOptions() { return g_options; }
void SetOptions(const Options& options) { g_options = options; }
