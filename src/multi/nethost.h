// The host and client operations that the lobby calls, and the advertisement's name.
#pragma once

#include <cstddef>

#include "multi/netcore.h"

SockHandle HostAdvertiseStart(NetSessionObject* session, const char* identity);
void HostAnswerQuery(const NetAddress* sender);
void HostStop();
int HostStartGame();
void HostStartGameNow();
void HostRejectPlayer(const NetAddress* address, const char* callsign);
void HostPublishGameInfo(const uint8_t* gameInfo492);
void HostLinkProc(SockHandle s, int event, int error, NetLink* link);
void HostAdvertiseTask();  // task 0
// The text shown to a player refused with the code.
const char* NetRefusalText(uint32_t code);
int NetBrowseStart();
int NetSetDirectQuery(int on, const NetAddress* address);
// The query link to one game: its players (NetEvent 12), status changes (16) and game
// information (17) until it ends (13). The previous query link is closed first.
SockHandle ClientQueryGame(const NetAddress* address);
void ClientCloseQuery();
SockHandle ClientConnect(NetSessionObject* session, const NetAddress* host, const char* text, int seconds);
void ClientQueryTask();  // task 1
void ClientWatchdog();   // task 2
void NetStopSearch();
void NetSetPlayerStatus(uint32_t status);
void NetDatagramProc(SockHandle s, int event, int error, NetLink* link);
void NetDatagramDispatch(const uint8_t* packet, const NetAddress* sender);
// "ZRGAME.<identity>.<callsign>." and its parse (1 when the name is an advertisement).
void NetAdvertName(char* out, size_t size, const char* callsign, const char* identity);
int NetAdvertParse(const char* name, char* identity, size_t identitySize, char* callsign, size_t callsignSize);
