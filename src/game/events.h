// The dispatch of the game events: each frame the game handles the records of the game queue,
// and builds the replicas that the other players announce.
#pragma once

#include "world/events.h"

// Handles every unread record of the game queue, in order.
void EventHandleAll();
// Builds and registers the replica of another player's entity; nothing when the id is taken
// or the record is not plausible.
void EventCreateRemoteEntity(const EntityAnnouncement& announcement);
