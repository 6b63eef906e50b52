#pragma once
// Kept for the scenes that place it; merging does not take place in this game.
#include "engine/Component.h"

class Merge : public engine::Behaviour {};
