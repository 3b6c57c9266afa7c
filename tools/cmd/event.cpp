// vosktool event ids: the event id and object kind conversion, listed for
// script authors.
#include <cstdio>

#include "flow/EventIdKind.h"
#include "tools/Command.h"

namespace {

const char kHelp[] =
    "usage: vosktool event ids\n"
    "Lists the conversion between event ids and object kinds: one line per\n"
    "event id 0..759, \"ID KIND BACK\" (KIND is the object kind the id gives, in\n"
    "decimal, 0x40000000 added for second forms; BACK the id that kind gives back),\n"
    "then one line \"kind K -> ID\" for each kind that no id gives but that still\n"
    "converts to an id.\n"
    "Exit status: 0 listed, 2 usage.\n";

int Run(const std::vector<std::string>& args) {
  if (vosktool::WantsHelp(args)) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (args.size() != 1 || args[0] != "ids") {
    std::fputs(kHelp, stderr);
    return 2;
  }
  for (int32_t id = 0; id < kEventIdCount; ++id) {
    uint32_t kind = EventIdToKind(id);
    std::printf("%d %u %d\n", id, kind, KindToEventId(kind));
  }
  for (uint32_t kind : kExtraKinds) std::printf("kind %u -> %d\n", kind, KindToEventId(kind));
  return 0;
}

}  // namespace

VOSKTOOL_COMMAND("event", "list the event id and object kind conversion", Run);
