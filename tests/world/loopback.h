// A loopback network driver: up to eight players in one process. The process acts as one
// player at a time (LoopbackAct); what it sends is queued per (sender, receiver) pair and
// read back when the process acts as the receiver.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

void LoopbackInstall(uint32_t joinedMask, int localPlayer);  // fills the NetDriver slots
void LoopbackAct(int localPlayer);                            // the player the process now is
void LoopbackRemove();                                        // clears the slots and queues
// Bytes waiting from one player to another.
std::deque<unsigned char>& LoopbackQueue(int from, int to);
// Queues raw bytes as if `from` had sent them to the acting player.
void LoopbackInject(int from, const std::vector<unsigned char>& bytes);
int LoopbackSends();  // NetSend and NetBroadcast calls so far
