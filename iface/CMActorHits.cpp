// Where the field publishes its hit registry for the actors.
#include "iface/CMActorHits.h"

namespace {
CMActorHits* g_hits = nullptr;
}  // namespace

CMActorHits* GetActorHits() { return g_hits; }
void SetActorHits(CMActorHits* hits) { g_hits = hits; }
