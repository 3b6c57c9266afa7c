// The field's side of the actors' event props: the item thrown from the
// hand, the event sword and the activation rings, made into the field's
// object list; the activation mode word and the dimmed colours.
#pragma once

#include "actors/CTActorProps.h"

namespace field {

actors::CTActorProps* GetFieldActorProps();

}  // namespace field
