// The synthetic room as the actors meet it: its collision model in a hit
// registry of its own, the field's actor hits bound. Unbinding them is the
// test's, as it decides when its actors stop touching the room.
#pragma once

#include <utility>

#include "SyntheticRoom.h"
#include "field/CTActorHitsImp.h"
#include "iface/CMActorHits.h"

namespace room {

struct ActorRoom {
  explicit ActorRoom(Room walls = MakeRoom()) : shape(std::move(walls)), file(shape.desc) {
    registry.AddModel(file.file());
    SetActorHits(GetFieldActorHits());
  }
  Room shape;
  RoomFile file;
  Registry registry;
};

}  // namespace room
