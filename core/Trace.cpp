/*
 * Writes trace lines for the topics that are switched on. SetTraceTopics turns a comma list into a
 * bit mask and stores it with the output file; TraceLine tests that mask, then writes the current
 * frame number, the topic name and the caller's text. The state is global and unlocked, and the
 * file stays the caller's to close.
 */
#include "core/Trace.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "platform/AtomicFile.h"

namespace {

constexpr const char* kNames[] = {"process", "save", "camera", "sound", "field", "objects", "actors", "status", "player", "hud", "adhoc", "enemies", "spawns"};
// The names are indexed by topic value; this checks their number, not their order.
static_assert(sizeof kNames / sizeof kNames[0] == static_cast<size_t>(TraceTopic::kCount));

uint32_t g_topics = 0;
std::FILE* g_out = nullptr;
uint32_t g_frame = 0;
std::string g_name;

}  // namespace

const char* TraceTopicNames() { return "process, save, camera, sound, field, objects, actors, status, player, hud, adhoc, enemies, spawns"; }

bool SetTraceTopics(const std::string& list, std::FILE* out, std::string* unknown, const std::string& name) {
  uint32_t topics = 0;
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    // Hides the file-name parameter inside the loop. A trailing comma gives an empty last piece,
    // which is unknown.
    std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    bool found = false;
    for (uint32_t i = 0; i < static_cast<uint32_t>(TraceTopic::kCount); ++i)
      if (name == kNames[i]) topics |= 1u << i, found = true;
    if (!found) {
      if (unknown) *unknown = name;
      // Nothing has been stored yet, so the earlier trace settings stay in force.
      return false;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (out) g_topics = topics, g_out = out, g_name = name;  // without a file only the names are checked
  return true;
}

void ClearTrace() {
  g_topics = 0;
  g_out = nullptr;
  g_frame = 0;
}

bool TraceOn(TraceTopic topic) { return g_out && (g_topics >> static_cast<uint32_t>(topic) & 1u); }
void SetTraceFrame(uint32_t frame) { g_frame = frame; }

void TraceLine(TraceTopic topic, const char* format, ...) {
  if (!TraceOn(topic)) return;
  std::fprintf(g_out, "%u %s ", g_frame, kNames[static_cast<uint32_t>(topic)]);
  va_list args;
  va_start(args, format);
  std::vfprintf(g_out, format, args);
  va_end(args);
  std::fputc('\n', g_out);
  // Flushing each line makes a write error show at the line that caused it.
  if (std::fflush(g_out) != 0 || std::ferror(g_out)) {
    // Said once; the lines after a lost one would mislead, so none follow,
    // and the lost file fails the run.
    const std::string text = "cannot write the trace file " + g_name + ": " + std::strerror(errno) + "; the trace ends here";
    std::fprintf(stderr, "vosk: %s\n", text.c_str());
    hostfs::NoteWriteFailure(text);
    g_topics = 0;
  }
}
