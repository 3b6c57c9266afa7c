// STAND-IN (captions): no caption is ever shown. The captions' own code
// replaces this file.
#include "ui/CMTelop.h"

CMTelop* CMTelop::Create(int32_t id) { return (void)id, nullptr; }
