// The field's implementation of the actors' hit queries (iface/CMActorHits.h).
#pragma once

#include "iface/CMActorHits.h"

CMActorHits* GetFieldActorHits();
