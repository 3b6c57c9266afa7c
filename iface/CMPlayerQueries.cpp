// The bound game-state queries and their answers while none are bound.
#include "iface/CMPlayerQueries.h"

namespace {
CMPlayerQueries g_queries;
}  // namespace

void BindPlayerQueries(const CMPlayerQueries& queries) { g_queries = queries; }

CTCharStatus* QueryPlayerStatus() { return g_queries.playerStatus ? g_queries.playerStatus() : nullptr; }

int32_t QueryTechniqueElement(CTCharStatus* status, int32_t technique) {
  return g_queries.techniqueElement ? g_queries.techniqueElement(status, technique) : 0;
}

int32_t QueryChainCategory(int32_t index) { return g_queries.chainCategory ? g_queries.chainCategory(index) : -1; }
