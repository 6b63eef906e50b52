#pragma once
// Scripts of the headless run: player actions at given game times, one a line,
//   SECONDS VERB [ARGS]     # a comment runs to the end of the line
// Verbs: start, tap, sell, buy Income|SpeedUp|AddMergeable, buyfood [ID], activate ID,
// open upgrades|bag, close upgrades|bag,
// press X Y, move X Y, release X Y (primary pointer, screen pixels), key NAME,
// drag X1 Y1 X2 Y2 [SECONDS] (a press, a move each frame for SECONDS (0.3) and a release).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace engine {
class World;
class Button;
}  // namespace engine

namespace app {

enum class Verb { Start, Tap, Sell, Buy, BuyFood, Activate, Open, Close, Press, Move, Release, Key };

struct ScriptAction {
    double time = 0;  // seconds of game time
    int line = 0;     // 1-based, for messages
    Verb verb = Verb::Start;
    std::string argument;   // upgrade kind, food id or key name; empty when none
    engine::Vector2 point;  // pointer verbs
};

struct ParsedScript {
    std::vector<ScriptAction> actions;  // in time order
    std::string error;                  // "FILE:LINE: what" when the script is refused
    bool ok() const { return error.empty(); }
};

// Reads a whole script. Unknown verbs, bad or missing arguments and a time earlier than the line
// before it refuse the script: nothing of it is kept.
ParsedScript ParseScript(std::string_view text, const std::string& sourceName);

std::string VerbName(Verb verb);

// Checks what only the loaded scene can tell (the food ids the script names); "" when fine, else
// "FILE:LINE: what".
std::string CheckAgainstScene(const std::vector<ScriptAction>& actions, const engine::World& world,
                              const std::string& sourceName);

// What a script action does, as a player would: a control verb presses the first shown, enabled and
// interactable button bound to the verb's operation; when there is none the press is ignored.
// Pointer and key verbs feed the input state (a key is released again after one frame).
struct ActionOutcome {
    bool performed = false;
    std::string why;  // when ignored
};
ActionOutcome Perform(const ScriptAction& action, engine::World& world);

// The press of a control verb on buttons found before (ControlsFor): the first shown, enabled and
// interactable one, else why none was pressed.
ActionOutcome PressFirst(const std::vector<engine::Button*>& controls);

// The buttons a control verb would press, shown or not, in scene order (for tests and messages).
std::vector<engine::Button*> ControlsFor(const ScriptAction& action, const engine::World& world);

}  // namespace app
