/*
 * Registers the probe screen so scene text can create it by type name.
 */
#include "tests/game/kit/KitTestSupport.h"

#include "engine/Registry.h"

namespace kittest {
MUNCH_REGISTER(KitProbeState);
}
