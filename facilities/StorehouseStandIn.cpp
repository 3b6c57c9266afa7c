// STAND-IN (facilities): no storehouse exists until the town facilities are
// built; they replace this file.
#include "facilities/CMStorehouse.h"

bool CMStorehouse::Exists() { return false; }
CMStorehouse* CMStorehouse::Get() { return nullptr; }
int32_t CMStorehouse::GetItemId(int32_t i) const { return (void)i, 0; }
