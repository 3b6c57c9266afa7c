// The field's side of the actors' event props: the activation mode word and
// the dimmed colours. The props themselves (the item in the hand, the event
// sword, the activation model) are not made yet.
#pragma once

#include "actors/CTActorProps.h"

namespace field {

actors::CTActorProps* GetFieldActorProps();

}  // namespace field
