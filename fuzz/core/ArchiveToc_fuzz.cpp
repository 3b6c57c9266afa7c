// Archive tables from the disc: any bytes are checked before use, and Find
// on a table that passed stays inside it. The last bytes choose the paths.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/CMArchive.h"
#include "tests/common/BareArchiveToc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BareArchiveToc toc;
  if (!toc.Assign(data, size)) return 0;
  static const char* paths[] = {"mapdata/joutyu01.lzs", "MAPDATA\\char\\c001.bin", "a/b/c/d/e/f/g/h", "mapdata", "", "/"};
  for (const char* p : paths) toc.Find(p);
  // Every stored name, and every name as a directory of itself.
  for (uint32_t i = 0; i < toc.GetEntryCount(); ++i) {
    std::string name = toc.GetEntries()[i].name;
    toc.Find(name.c_str());
    toc.Find((name + "/" + name + "/" + name).c_str());
  }
  return 0;
}
