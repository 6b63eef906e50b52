#pragma once
// The persistent data folder: where the save file, preferences and screenshots live.
#include <string>

namespace engine {

// XDG data home + "/munch" ($XDG_DATA_HOME, else $HOME/.local/share), without trailing separator.
std::string DefaultPersistentDataPath();

// The folder in force for this process: the default until SetPersistentDataPath (--data-dir) changes it.
const std::string& PersistentDataPath();
void SetPersistentDataPath(std::string path);

}  // namespace engine
