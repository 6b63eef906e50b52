/*
 * Registers the AppInfo component, defined in the header, with the engine.
 */
#include "game/publisher/AppInfo.h"

#include "engine/Registry.h"

namespace ZPEngine::Scripts::Services {

MUNCH_REGISTER(AppInfo);

}  // namespace ZPEngine::Scripts::Services
