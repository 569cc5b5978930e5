// Flight-session services that the world data and the session reset use.
#pragma once

extern int PlayerReviveCount;
