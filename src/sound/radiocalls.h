// Radio calls that stores and flights make.
#pragma once

class Entity;

// 1 for the bomber and transport types (B17, B24, B26, AR234, HE111, JU88, C47).
int RadioIsBomberType(Entity* entity);
// 1..4: the aircraft's place in the player's flight when it is a live aircraft of it; else -1.
int RadioFlightPosition(Entity* aircraft);
