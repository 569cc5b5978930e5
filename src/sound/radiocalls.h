#pragma once

class Entity;

// 1 for the bomber and transport types (B17, B24, B26, AR234, HE111, JU88, C47).
int RadioIsBomberType(Entity* entity);
