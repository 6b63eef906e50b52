/*
 * Registers Merge, an empty component, with no operations of its own.
 */
#include "game/eating/Merge.h"

#include "engine/Registry.h"

MUNCH_REGISTER(Merge);
