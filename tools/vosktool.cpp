// vosktool: builds, lists and unpacks the game's file formats.
#include "tools/Command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

// Replaying a captured frame writes the game's low guest RAM back in place,
// so this program takes a larger RAM and keeps its own heap at the top of it.
extern "C" const uint32_t vosk_guest_ram_size = 0x08000000;
extern "C" const int vosk_heap_in_high_ram = 1;
// A host tool: its buffers come from the host allocator, the game heap only
// serves the game routines it runs (see GuestNewScope).
extern "C" const int vosk_new_from_host = 1;

namespace vosktool {

std::vector<Command>& Commands() {
  static std::vector<Command> table;
  return table;
}

bool WantsHelp(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; });
}

bool PrintedHelp(const std::vector<std::string>& args, const char* usage) {
  if (!WantsHelp(args)) return false;
  std::fputs(usage, stdout);
  return true;
}

int UsageError(const char* usage) {
  std::fputs(usage, stderr);
  return 2;
}

int UsageError(const char* command, const std::string& message, const char* usage) {
  std::fprintf(stderr, "vosktool %s: %s\n%s", command, message.c_str(), usage);
  return 2;
}

int Fail(const char* command, const std::string& message) {
  std::fprintf(stderr, "vosktool %s: %s\n", command, message.c_str());
  return 1;
}

int RunSubcommand(const std::vector<std::string>& args, const char* usage,
                  const std::function<int(const std::string&)>& usageError, const std::vector<Subcommand>& table) {
  if (PrintedHelp(args, usage)) return 0;
  if (args.empty()) return usageError("a subcommand is needed");
  for (const Subcommand& sub : table)
    if (args[0] == sub.name) return sub.run(args);
  return usageError("unknown subcommand " + args[0]);
}

int RunSubcommand(const std::vector<std::string>& args, const char* usage, const std::vector<Subcommand>& table) {
  return RunSubcommand(args, usage, [usage](const std::string&) { return UsageError(usage); }, table);
}

}  // namespace vosktool

namespace {

void Usage(FILE* out) {
  std::fprintf(out, "usage: vosktool COMMAND [ARGS...]\n       vosktool COMMAND --help\n\ncommands:\n");
  auto cmds = vosktool::Commands();
  std::sort(cmds.begin(), cmds.end(), [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
  for (const auto& c : cmds) std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
  if (cmds.empty()) std::fprintf(out, "  (none)\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    Usage(stdout);
    return argc < 2 ? 2 : 0;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  for (const auto& c : vosktool::Commands()) {
    if (std::strcmp(c.name, argv[1]) != 0) continue;
    try {
      return c.run(args);
    } catch (const std::bad_alloc&) {
      std::fprintf(stderr, "vosktool %s: out of memory\n", c.name);
      return 1;
    }
  }
  std::fprintf(stderr, "vosktool: unknown command '%s'\n", argv[1]);
  Usage(stderr);
  return 2;
}
