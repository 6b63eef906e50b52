/*
 * Turns script text into timed actions, then carries each action out on a running world.
 * ParseScript checks a whole text against fixed tables and expands drags into pointer actions;
 * CheckAgainstScene then compares food ids with the loaded scene's shops, so it needs the parsed
 * list and a world. Perform feeds pointer and key actions straight to the input state. For other
 * verbs, ControlsFor searches the world's buttons for click bindings that Means accepts, and
 * PressFirst chooses among them. No state is kept here between calls, so buttons are looked up
 * afresh on each Perform.
 */
#include "app/Script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <sstream>

#include "engine/Input.h"
#include "engine/Numbers.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "game/eating/MergeableController.h"
#include "game/economy/Enhancement.h"
#include "game/economy/EnhancementsController.h"
#include "game/economy/ShopController.h"
#include "game/economy/ShopItemUi.h"
#include "game/economy/UIButtons.h"
#include "game/flow/Screens.h"

namespace app {

namespace {

struct VerbInfo {
    const char* name;
    Verb verb;
};
// Both ParseScript and VerbName read this table, so a verb without a row here is refused in
// scripts and named "?" in messages. The drag word has no row because it becomes press, move and
// release actions and has no Verb value of its own.
constexpr VerbInfo kVerbs[] = {
    {"start", Verb::Start}, {"tap", Verb::Tap},         {"sell", Verb::Sell},
    {"buy", Verb::Buy},     {"buyfood", Verb::BuyFood}, {"activate", Verb::Activate},
    {"open", Verb::Open},   {"close", Verb::Close},     {"press", Verb::Press},
    {"move", Verb::Move},   {"release", Verb::Release}, {"key", Verb::Key},
};
// A drag is written as one line and replayed as the pointer actions a finger makes.
constexpr const char* kDrag = "drag";
constexpr double kDragSeconds = 0.3;
// Spacing of a drag's pointer actions, matching the 60 frames per second of the headless run so
// that each move falls in its own frame.
constexpr double kFrameSeconds = 1.0 / 60.0;
// Means compares these words with the target's TypeName, so they must be spelled exactly as those
// type names.
constexpr const char* kUpgradeKinds[] = {"Income", "SpeedUp", "AddMergeable"};
constexpr const char* kPanels[] = {"upgrades", "bag"};

// ParseDouble returns the problem as text, so an empty result means success.
bool ParseNumber(const std::string& word, double& out) {
    return engine::Numbers::ParseDouble(word, out).empty();
}

// Checks only the form of the name, not whether such a key exists. Capitals, signs and the empty
// word are refused.
bool IsKeyName(const std::string& word) {
    if (word.empty()) return false;
    for (char c : word)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

}  // namespace

std::string VerbName(Verb verb) {
    for (const auto& v : kVerbs)
        if (v.verb == verb) return v.name;
    return "?";
}

// Works line by line and stops at the first problem. `previous` holds the time of the last
// accepted line and enforces the time order while reading.
ParsedScript ParseScript(std::string_view text, const std::string& sourceName) {
    ParsedScript result;
    std::istringstream lines{std::string(text)};
    std::string line;
    int number = 0;
    double previous = 0;
    // Clears the actions first, so a refused script hands back only its error. `number` is
    // captured by reference, so the message names the line being read at that moment.
    auto fail = [&](const std::string& what) {
        result.actions.clear();
        result.error = sourceName + ":" + std::to_string(number) + ": " + what;
        return result;
    };
    while (std::getline(lines, line)) {
        ++number;
        // Cuts at the first '#' even inside a word, so "3 tap#x" reads as "3 tap". A line left
        // empty is skipped below but has already been counted, which keeps line numbers true to
        // the file.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;

        ScriptAction action;
        action.line = number;
        if (!ParseNumber(w[0], action.time) || action.time < 0)
            return fail("the time must be a number of seconds, 0 or more, not " +
                        engine::Numbers::Quote(w[0]));
        // Equal times are accepted, so several actions can share one moment; they run in the order
        // written.
        if (action.time < previous)
            return fail("time " + engine::Numbers::Quote(w[0], 40) +
                        " comes before the time of an earlier line; lines must be in time order");
        if (w.size() < 2) return fail("a verb must follow the time");
        if (w[1] == kDrag) {
            if (w.size() != 6 && w.size() != 7) return fail("usage: SECONDS drag X1 Y1 X2 Y2 [SECONDS]");
            double c[4];
            // Only receives the converted value and is not read again; the conversion is made to
            // refuse coordinates that a float point cannot hold.
            float fits = 0;
            for (int k = 0; k < 4; ++k)
                if (!ParseNumber(w[2 + static_cast<size_t>(k)], c[k]) || c[k] < 0 ||
                    !engine::Numbers::ToFloat(c[k], fits).empty())
                    return fail("the pointer positions must be numbers of pixels, 0 or more");
            double length = kDragSeconds;
            if (w.size() == 7 && (!ParseNumber(w[6], length) || length < 0 || length > 60))
                return fail("the drag's length must be a number of seconds from 0 to 60, not " +
                            engine::Numbers::Quote(w[6]));
            // The default 0.3 s gives 18 moves and the longest drag, 60 s, gives 3600. A length of
            // 0 still gives one move, which also keeps the division by `moves` below valid.
            const int moves = std::max(1, static_cast<int>(std::lround(length / kFrameSeconds)));
            // Point at fraction f of the straight path, worked out in double and narrowed to float
            // only at the end.
            auto at = [&](double f) {
                return engine::Vector2{static_cast<float>(c[0] + (c[2] - c[0]) * f),
                                       static_cast<float>(c[1] + (c[3] - c[1]) * f)};
            };
            // All parts of a drag carry the number of the line that wrote it.
            auto push = [&](Verb v, double t, engine::Vector2 p) {
                ScriptAction a;
                a.line = number;
                a.time = t;
                a.verb = v;
                a.point = p;
                result.actions.push_back(a);
            };
            // For "2 drag 0 0 180 0" the press is at 2.0 s, 18 moves follow 10 pixels apart up to
            // x = 180 at 2.3 s, and the release comes one frame later, at about 2.317 s.
            push(Verb::Press, action.time, at(0));
            for (int i = 1; i <= moves; ++i)
                push(Verb::Move, action.time + i * kFrameSeconds, at(static_cast<double>(i) / moves));
            push(Verb::Release, action.time + (moves + 1) * kFrameSeconds, at(1));
            // The start of the drag counts for the time order, not its release, so a following
            // line may act while the pointer is still held.
            previous = action.time;
            continue;
        }
        const VerbInfo* verb = nullptr;
        for (const auto& v : kVerbs)
            if (w[1] == v.name) verb = &v;
        if (!verb) return fail("unknown verb " + engine::Numbers::Quote(w[1]));
        action.verb = verb->verb;
        const size_t args = w.size() - 2;
        // Gives an empty string when the argument count fits, else the usage text. The cases below
        // read w[2] and w[3] only after an empty result, since those words may not exist
        // otherwise.
        auto arity = [&](size_t lo, size_t hi, const std::string& form) {
            return args >= lo && args <= hi ? std::string() : "usage: SECONDS " + form;
        };
        std::string usage;
        switch (action.verb) {
            case Verb::Start:
            case Verb::Tap:
            case Verb::Sell:
                usage = arity(0, 0, verb->name);
                break;
            case Verb::Buy:
                usage = arity(1, 1, "buy Income|SpeedUp|AddMergeable");
                if (usage.empty()) {
                    bool known = false;
                    for (const char* kind : kUpgradeKinds) known = known || w[2] == kind;
                    if (!known)
                        return fail("unknown upgrade " + engine::Numbers::Quote(w[2]) +
                                    " (Income, SpeedUp or AddMergeable)");
                    action.argument = w[2];
                }
                break;
            case Verb::BuyFood:
                usage = arity(0, 1, "buyfood [ID]");
                // Whether the id exists is left to CheckAgainstScene, as no scene is known here.
                // An empty argument later selects the quick shop in Means.
                if (usage.empty() && args == 1) action.argument = w[2];
                break;
            case Verb::Activate:
                usage = arity(1, 1, "activate ID");
                if (usage.empty()) action.argument = w[2];
                break;
            case Verb::Open:
            case Verb::Close:
                usage = arity(1, 1, std::string(verb->name) + " upgrades|bag");
                if (usage.empty()) {
                    bool known = false;
                    for (const char* panel : kPanels) known = known || w[2] == panel;
                    if (!known)
                        return fail("unknown panel " + engine::Numbers::Quote(w[2]) + " (upgrades or bag)");
                    action.argument = w[2];
                }
                break;
            case Verb::Press:
            case Verb::Move:
            case Verb::Release: {
                usage = arity(2, 2, std::string(verb->name) + " X Y");
                // Leaves the switch before the missing words are read; the usage text is reported
                // after it.
                if (!usage.empty()) break;
                double x = 0, y = 0;
                float fx = 0, fy = 0;
                if (!ParseNumber(w[2], x) || !ParseNumber(w[3], y) || x < 0 || y < 0 ||
                    !engine::Numbers::ToFloat(x, fx).empty() || !engine::Numbers::ToFloat(y, fy).empty())
                    return fail("the pointer position must be two numbers of pixels, 0 or more");
                action.point = {fx, fy};
                break;
            }
            case Verb::Key:
                usage = arity(1, 1, "key NAME");
                if (usage.empty()) {
                    if (!IsKeyName(w[2]))
                        return fail("bad key name " + engine::Numbers::Quote(w[2]) +
                                    " (lower-case letters and digits: a, 7, space, escape)");
                    action.argument = w[2];
                }
                break;
        }
        if (!usage.empty()) return fail(usage);
        previous = action.time;
        result.actions.push_back(std::move(action));
    }
    // A drag's later steps may fall after the lines that follow it.
    std::stable_sort(result.actions.begin(), result.actions.end(),
                     [](const ScriptAction& a, const ScriptAction& b) { return a.time < b.time; });
    return result;
}

// Reports the first unknown id only. An id is known when at least one shop lists it, so a scene
// without shops refuses any id.
std::string CheckAgainstScene(const std::vector<ScriptAction>& actions, const engine::World& world,
                              const std::string& sourceName) {
    std::vector<ShopController*> shops = world.FindObjectsOfType<ShopController>(true);
    for (const ScriptAction& action : actions) {
        // Other arguments need no scene: upgrade kinds, panels and key names were checked while
        // parsing.
        if (action.argument.empty() || (action.verb != Verb::BuyFood && action.verb != Verb::Activate))
            continue;
        bool known = false;
        for (ShopController* shop : shops)
            for (const ShopItem& item : shop->_shopItems) known = known || item.Id == action.argument;
        if (!known)
            return sourceName + ":" + std::to_string(action.line) + ": the scene has no food with the id \"" +
                   action.argument + "\"";
    }
    return "";
}

namespace {

// Could a binding with this operation mean the verb? Checked before the target is looked up, which
// costs far more.
bool MayMean(Verb verb, const std::string& operation) {
    // This must let through each operation that Means accepts for the verb, or the match is lost
    // before the target is seen. It may let through more: CroosButton passes for Open here and is
    // turned down later.
    switch (verb) {
        case Verb::Start:
            return operation == "StartGame";
        case Verb::Tap:
            return operation == "Clicking";
        case Verb::Sell:
            return operation == "Sell";
        case Verb::Buy:
        case Verb::BuyFood:
            return operation == "Purchase";
        case Verb::Activate:
            return operation == "Activate";
        case Verb::Open:
        case Verb::Close:
            return operation == "SetUpgradePanel" || operation == "SetBagPanel" || operation == "CroosButton";
        default:
            return false;
    }
}

// Does this click binding call what the action means?
bool Means(const ScriptAction& action, const engine::CallBinding& binding) {
    // A match needs the operation name, the target's type and, for some verbs, the bound argument,
    // because different components can share an operation name such as "Purchase".
    if (!MayMean(action.verb, binding.operation)) return false;
    engine::Component* target = binding.FindComponent();
    if (!target) return false;
    // Gives an empty id for a component that is not a shop entry or has no item.
    auto food = [&](const engine::Component* c) -> std::string {
        auto* view = dynamic_cast<const ShopItemUi*>(c);
        return view && view->ShopItem ? view->ShopItem->Id : std::string();
    };
    switch (action.verb) {
        case Verb::Start:
            return binding.operation == "StartGame" && dynamic_cast<LoadoutState*>(target);
        case Verb::Tap:
            return binding.operation == "Clicking" && dynamic_cast<MergeableController*>(target);
        case Verb::Sell:
            return binding.operation == "Sell" && dynamic_cast<EnhancementsController*>(target);
        case Verb::Buy:
            // The cast accepts any Enhancement; the type name then picks the one asked for, so
            // "buy Income" does not match a SpeedUp button.
            return binding.operation == "Purchase" && dynamic_cast<Enhancement*>(target) &&
                   target->TypeName() == action.argument;
        case Verb::BuyFood: {
            if (binding.operation != "Purchase" || !dynamic_cast<ShopItemUi*>(target)) return false;
            bool quick = binding.argument == engine::CallArgument::Bool && binding.boolValue;
            // Without an id: the quick shop (its click says so); with one: that food's grid entry.
            return action.argument.empty() ? quick : !quick && food(target) == action.argument;
        }
        case Verb::Activate:
            return binding.operation == "Activate" && dynamic_cast<ShopItemUi*>(target) &&
                   food(target) == action.argument;
        case Verb::Open:
        case Verb::Close: {
            auto* panels = dynamic_cast<UIButtons*>(target);
            if (!panels) return false;
            // Anything but "upgrades" is taken as the bag, which relies on ParseScript having
            // limited the argument to the two panel names.
            const bool upgrades = action.argument == "upgrades";
            const engine::GameObject* panel =
                (upgrades ? panels->_upgradeToggleMenu : panels->_bagScroolMenu).get();
            const bool show = action.verb == Verb::Open;
            // "open bag" matches SetBagPanel bound with true and "close bag" the same operation
            // bound with false. The other panel's setter falls through to the last test and fails
            // there.
            if (binding.operation == (upgrades ? "SetUpgradePanel" : "SetBagPanel"))
                return binding.argument == engine::CallArgument::Bool && binding.boolValue == show;
            // A close button names the panel it hides.
            return !show && binding.operation == "CroosButton" && panel && binding.objectValue.get() == panel;
        }
        default:
            return false;
    }
}

}  // namespace

std::vector<engine::Button*> ControlsFor(const ScriptAction& action, const engine::World& world) {
    std::vector<engine::Button*> out;
    for (engine::Button* button : world.FindObjectsOfType<engine::Button>(true))
        for (const engine::CallBinding& binding : button->onClick.Bindings())
            if (Means(action, binding)) {
                out.push_back(button);
                // Ends only the search through this button's bindings, so a button with two
                // matching bindings is listed once.
                break;
            }
    return out;
}

ActionOutcome Perform(const ScriptAction& action, engine::World& world) {
    namespace Input = engine::Input;
    switch (action.verb) {
        case Verb::Press:
            // Pointer and key actions count as performed once handed to the input state, whether
            // or not anything in the scene responds.
            Input::PointerPress(action.point);
            return {true, ""};
        case Verb::Move:
            Input::PointerMove(action.point);
            return {true, ""};
        case Verb::Release:
            Input::PointerRelease(action.point);
            return {true, ""};
        case Verb::Key:
            Input::KeyPress(action.argument);
            return {true, ""};
        default:
            break;
    }
    // An action that reaches this point is a control verb; finding nothing to press is an ordinary
    // outcome with a reason, not an error.
    return PressFirst(ControlsFor(action, world));
}

ActionOutcome PressFirst(const std::vector<engine::Button*>& controls) {
    // Also guards the front() call below, which needs at least one control.
    if (controls.empty()) return {false, "the scene has no such control"};
    for (engine::Button* button : controls)
        if (button->gameObject().activeInHierarchy() && button->enabled() && button->interactable)
            return {button->Press(), ""};
    // The reason describes the first control in the list alone. "Not interactable" also covers a
    // shown button whose component is disabled.
    return {false, controls.front()->gameObject().activeInHierarchy() ? "the control is not interactable"
                                                                      : "the control is hidden"};
}

}  // namespace app
