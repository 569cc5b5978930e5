// The network driver table's storage: empty until the network session fills it.
#include "world/netdriver.h"

NetDriverTable NetDriver;
