/*
 * Asks the world to destroy the component's object, and registers this as "Destroy".
 */
#include "game/kit/motion/Die.h"

#include "engine/Registry.h"
#include "engine/World.h"

void Die::Destroy() { gameObject().world().Destroy(gameObject()); }

MUNCH_REGISTER(Die, ops.Add("Destroy", &Die::Destroy));
