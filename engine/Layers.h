#pragma once
// Layer names. "Default" is layer 0; scene files add names as they use them.
#include <string>
#include <string_view>

namespace engine::Layers {

// The layer of that name, or -1 when no scene or call has named it.
int NameToLayer(std::string_view name);
// The layer of that name, adding it when new (at most 32 layers).
int Define(std::string_view name);
std::string LayerToName(int layer);

}  // namespace engine::Layers
