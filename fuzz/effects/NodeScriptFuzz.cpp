// Node script texts: run to their end into a database, then every kind's node.
#include <cstddef>
#include <cstdint>

#include "effects/CMEffectScriptImp.h"
#include "effects/EffectLog.h"
#include "effects/NodeScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetEffectLogSink([](const char*) {});
  CMEffectScriptImp db(nullptr, 0);
  CMEffectScript::Set(&db);
  {
    CMNodeScript script(reinterpret_cast<const char*>(data), uint32_t(size));
    script.Run(0);
  }
  size_t sum = 0;
  for (int32_t kind = -1; kind <= 409; ++kind)
    if (const char* node = db.GetNode(kind)) sum += node[0];
  CMEffectScript::Set(nullptr);
  return int(sum & 0);
}
