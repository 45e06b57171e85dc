// Placeholder for the name of the live level file until the loader records it.
#include "world/world.h"

char liveLevelName[260];
