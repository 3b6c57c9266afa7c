// Where the field subsystem publishes its current field.
#include "iface/COFieldProc.h"

namespace {
COFieldProc* g_field = nullptr;
}  // namespace

COFieldProc* GetFieldProc() { return g_field; }
void SetFieldProc(COFieldProc* field) { g_field = field; }
