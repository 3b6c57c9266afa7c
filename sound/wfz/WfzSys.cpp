// The system unit: initialisation and termination of the units in their fixed
// order, the update pass, hooks, debug output and the configuration text.
#include "sound/wfz/WfzSys.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/GuestMemory.h"
#include "sound/wfz/WfzBmg.h"
#include "sound/wfz/WfzHook.h"
#include "sound/wfz/WfzLocal.h"
#include "sound/wfz/WfzPort.h"
#include "sound/wfz/WfzPsp.h"
#include "sound/wfz/WfzRes.h"
#include "sound/wfz/WfzSeq.h"
#include "sound/wfz/WfzSnd.h"

namespace {

// Brings the library's units up in a fixed order, takes them down in reverse, and runs one update
// pass across them. The units also share its services: memory and text output through replaceable
// hooks, and integers read from the configuration text. Run state sits in g_sys and is wiped at
// start and end, while hooks and debug flags are kept outside it and so outlive a termination. The
// stop and output modes are in g_sys, so they have to be set again after each wfzSysInit.
constexpr char kWfzUnit[] = "WfzSys.cpp";
constexpr size_t kPrintBuffer = 1024;

struct SysState {
  int32_t mainThread;
  int32_t stopMode;
  uint32_t allocated;
  int32_t outputMode;
  int32_t initialized;
};
SysState g_sys;
// Read by any thread (a closing thread watches it, debug displays show it).
std::atomic<uint32_t> g_updates{0};

// malloc(0) may return null, which wfzSysAlloc would report as a failure, so at least one byte is
// requested. The clear flag can be ignored because wfzSysAlloc clears the block itself.
void* DefaultAlloc(uint32_t size, int) { return std::malloc(size ? size : 1); }
void DefaultFree(void* p) { std::free(p); }
void DefaultPrint(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

WfzAllocHook g_alloc = DefaultAlloc;
WfzFreeHook g_free = DefaultFree;
WfzPrintHook g_print = DefaultPrint;
// Read by every thread that prints; set by the game.
std::atomic<uint32_t> g_debugFlags{kWfzDebugError | kWfzDebugWarning | kWfzDebugInfo};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsEntryBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// One step over the text: a byte with its top bit set takes the next byte with
// it (a two-byte character), unless that byte is the terminator.
const char* Step(const char* p) {
  // The second byte is skipped unseen, so it can't be taken for a separator. Before the terminator
  // only one byte is stepped, which lets the caller's loop still find the end.
  if ((static_cast<unsigned char>(*p) & 0x80) && p[1] != '\0') return p + 2;
  return p + 1;
}

bool ParseValue(const char* s, const char* e, int32_t* out) {
  while (s < e && IsBlank(*s)) ++s;
  bool neg = false;
  if (s < e && (*s == '-' || *s == '+')) neg = *s++ == '-';
  // Without a digit *out stays untouched, so the caller's default stands. Text after the digits is
  // ignored: "12abc" gives 12.
  if (s == e || *s < '0' || *s > '9') return false;
  int64_t v = 0;
  for (; s < e && *s >= '0' && *s <= '9'; ++s) {
    v = v * 10 + (*s - '0');
    // Capping after every digit keeps the 64-bit value from overflowing on long numbers. The cap
    // is one above INT32_MAX so that -2147483648 can still be reached; a positive value is cut to
    // 2147483647 below.
    if (v > INT32_MAX) v = INT32_MAX + int64_t{1};
  }
  if (neg) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  *out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

int32_t wfzSysGetConfigInt(const char* text, const char* key, int32_t* out, int32_t def) {
  int32_t value = def;
  const size_t keyLen = key ? std::strlen(key) : 0;
  for (const char* p = text; p && *p && keyLen;) {
    const char* s = p;
    while (*p && *p != ',' && *p != '\n') p = Step(p);
    const char* e = p;
    // The separator is passed before any continue, so an empty or foreign entry can't stall the
    // loop.
    if (*p) ++p;
    while (s < e && IsEntryBlank(*s)) ++s;
    while (e > s && IsEntryBlank(e[-1])) --e;
    if (s == e) continue;
    const char* eq = s;
    while (eq < e && *eq != '=') eq = Step(eq);
    const char* ks = s;
    // Trimming may cut off the second byte of a last character, and eq then ends past e; hence the
    // test with < and not with !=.
    const char* ke = eq < e ? eq : e;
    while (ks < ke && IsBlank(*ks)) ++ks;
    while (ke > ks && IsBlank(ke[-1])) --ke;
    // Comparing the length first keeps a key from matching a longer one that begins with it.
    if (static_cast<size_t>(ke - ks) != keyLen || std::memcmp(ks, key, keyLen) != 0) continue;
    // The first entry with the key decides, even when it gives the default.
    if (eq < e) ParseValue(eq + 1, e, &value);
    break;
  }
  if (out) *out = value;
  return value;
}

int32_t wfzSysGetConfigKey(const char* text, const char* key) {
  int32_t def = 0;
  for (const WfzConfigKey& k : kWfzConfigKeys)
    if (std::strcmp(k.key, key) == 0) def = k.def;
  return wfzSysGetConfigInt(text, key, nullptr, def);
}

int32_t wfzSysReadSlotKey(const char* text, const char* key) {
  int32_t n = wfzSysGetConfigKey(text, key);
  WFZ_INFO(" %s=%d\n", key, n);
  return n;
}

unsigned wfzSysAddr32(const void* p) {
  if (p && guest::Contains(p)) return guest::ToGuest(p);
  // On a 64-bit host this keeps only the low 32 bits, so the result can't be turned back into a
  // pointer.
  return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p));
}

int wfzSysInit(const char* text) {
  if (g_sys.initialized) {
    WFZ_ERROR("system already initialized\n");
    return 0;
  }
  WFZ_INFO("=== WFZ system initialize ===\n");
  // Cleared before the units start, because their allocations add to g_sys.allocated.
  g_sys = SysState{};
  g_updates.store(0, std::memory_order_relaxed);
  g_sys.mainThread = wfzPspGetThreadId();
  if (!wfzPspInit(text) || !wfzBmgInit(text) || !wfzResInit(text) || !wfzPortInit(text) || !wfzSeqInit(text) ||
      !wfzSndInit(text))
    return 0;
  WFZ_INFO(" memory (%d[byte])\n", static_cast<int>(g_sys.allocated));
  g_sys.initialized = 1;
  WFZ_INFO("=== WFZ system initialize ===\n");
  return 1;
}

void wfzSysTerm() {
  if (!g_sys.initialized) {
    WFZ_ERROR("system not initialized\n");
    return;
  }
  WFZ_INFO("=== WFZ system terminate ===\n");
  wfzSndStopAll(/*release=*/0);
  // The stops above are requests; an update of zero seconds applies them without advancing time.
  // Resources are then closed and the back end waited for before any unit is taken down.
  wfzSysUpdate(0.0f);
  wfzResCloseAll();
  wfzPspWaitIdle();
  wfzSndTerm();
  wfzSeqTerm();
  wfzPortTerm();
  wfzResTerm();
  wfzBmgTerm();
  wfzPspTerm();
  g_sys = SysState{};
  WFZ_INFO("=== WFZ system terminate ===\n");
}

int wfzSysIsInitialized() { return g_sys.initialized; }

void wfzSysUpdateBegin() { wfzSndUpdateBegin(); }

void wfzSysUpdateEnd(float dt) {
  // Sounds come first because they drive the sequence slots and voice ports updated after them;
  // their status is read last, once those have moved on.
  wfzSndUpdateHandlers(dt);
  wfzSeqUpdate(dt);
  wfzPortUpdate(dt);
  wfzPspUpdate();
  wfzSndUpdateStatus();
  // Pairs with the acquire in wfzSysGetUpdateCount: a thread that sees the new count also sees
  // what this pass wrote.
  g_updates.fetch_add(1, std::memory_order_release);
}

void wfzSysUpdate(float dt) {
  wfzSysUpdateBegin();
  wfzSysUpdateEnd(dt);
}

uint32_t wfzSysGetUpdateCount() { return g_updates.load(std::memory_order_acquire); }

// Change this together with the free hook while no block is outstanding, or memory from one
// allocator is released by another.
WfzAllocHook wfzSysSetAllocHook(WfzAllocHook hook) { return wfzSwapHook(g_alloc, hook, DefaultAlloc); }
WfzFreeHook wfzSysSetFreeHook(WfzFreeHook hook) { return wfzSwapHook(g_free, hook, DefaultFree); }
WfzPrintHook wfzSysSetPrintHook(WfzPrintHook hook) { return wfzSwapHook(g_print, hook, DefaultPrint); }
uint32_t wfzSysSetDebugFlags(uint32_t flags) { return g_debugFlags.exchange(flags); }
uint32_t wfzSysGetDebugFlags() { return g_debugFlags.load(std::memory_order_relaxed); }

int wfzSysSetStopMode(int mode) {
  if (mode != 0 && mode != 1) return -1;
  int old = g_sys.stopMode;
  g_sys.stopMode = mode;
  return old;
}
int wfzSysGetStopMode() { return g_sys.stopMode; }
int32_t wfzSysGetMainThread() { return g_sys.mainThread; }

int wfzSysSetOutputMode(int mode) {
  if (mode != 0 && mode != 1) {
    WFZ_ERROR("unknown output mode (%d)\n", mode);
    return -1;
  }
  int old = g_sys.outputMode;
  g_sys.outputMode = mode;
  wfzPortSetOutputMode(mode);
  wfzSndRefreshLevels();
  return old;
}
int wfzSysGetOutputMode() { return g_sys.outputMode; }

void* wfzSysAlloc(uint32_t size, int clear) {
  void* p = g_alloc(size, clear);
  if (!p) {
    WFZ_ERROR("can't allocate memory (%d)\n", static_cast<int>(size));
    return nullptr;
  }
  if (clear) std::memset(p, 0, size);
  // Only successful requests count, and wfzSysFree takes nothing off, so this is the total handed
  // out and not the memory in use.
  g_sys.allocated += size;
  return p;
}

void wfzSysFree(void* p) {
  if (p) g_free(p);
}

uint32_t wfzSysGetAllocatedBytes() { return g_sys.allocated; }

void wfzSysPrint(const char* format, ...) {
  char buf[kPrintBuffer];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  g_print(buf);
}

void wfzSysPrintError(const char* prefix, const char* unit, int line, const char* format, ...) {
  char buf[kPrintBuffer];
  int n = std::snprintf(buf, sizeof buf, "%s %s(%d) : ", prefix, unit, line);
  // A prefix that fills the buffer leaves no room, and buf + n would point outside it, so the
  // message is left out.
  if (n >= 0 && static_cast<size_t>(n) < sizeof buf) {
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf + n, sizeof buf - n, format, ap);
    va_end(ap);
  }
  g_print(buf);
}
