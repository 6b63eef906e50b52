#include "app/HeadlessRun.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "app/Script.h"
#include "engine/Files.h"
#include "engine/Input.h"
#include "engine/Numbers.h"
#include "engine/Paths.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/World.h"
#include "game/eating/MergeableController.h"
#include "game/economy/Enhancement.h"
#include "game/economy/EnhancementsController.h"
#include "game/economy/ShopController.h"
#include "game/economy/ShopItemUi.h"
#include "game/economy/UIButtons.h"
#include "game/flow/GameManager.h"
#include "game/flow/Screens.h"
#include "game/kit/runner/RunTracker.h"
#include "game/persistence/DataManager.h"
#include "game/persistence/SaveLoadManager.h"
#include "platform/AudioOut.h"
#include "platform/ParticleSim.h"
#include "platform/UiPointer.h"
#include "platform/UiTree.h"

namespace app {

std::string DefaultAssetsDir() {
    return MUNCH_ASSETS_DIR;
}

namespace {

// Game time is a sum of single-precision steps; this much slack keeps an action timed at a frame's
// exact game time in that frame.
constexpr double kTimeSlack = 1e-9;

// A single-precision amount as its shortest decimal form, so 12.3f reads 12.3 and not
// 12.300000190734863.
double Clean(float value) {
    char buffer[32];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    double out = 0;
    std::from_chars(buffer, written.ptr, out);
    return out;
}

// Where the save store keeps the progress holder's file, and how many saves failed.
void AddSaveFigures(nlohmann::json& s, const engine::World& world) {
    using ZPEngine::Scripts::Managers::DataManager;
    using ZPEngine::Scripts::Managers::Helpers::SaveLoadManager;
    auto* data = world.FindObjectOfType<DataManager>(true);
    s["saveFile"] = engine::PersistentDataPath() + SaveLoadManager::DefaultFolderName + "/" +
                    (data ? data->_fileName : std::string("ZP.dat"));
    s["saveErrors"] = data ? data->SaveErrors : 0;
}

// A screen rectangle as [x, y, width, height], pixels from the bottom-left corner.
nlohmann::json RectJson(const platform::ScreenRect& r) {
    auto px = [](float v) { return std::round(static_cast<double>(v) * 100) / 100; };
    return {px(r.x0), px(r.y0), px(r.x1 - r.x0), px(r.y1 - r.y0)};
}

platform::ScreenRect BoundsOf(const platform::UiElement& e) {
    platform::ScreenRect r{e.corners[0].x, e.corners[0].y, e.corners[0].x, e.corners[0].y};
    for (const engine::Vector2& c : e.corners) {
        r.x0 = std::min(r.x0, c.x);
        r.y0 = std::min(r.y0, c.y);
        r.x1 = std::max(r.x1, c.x);
        r.y1 = std::max(r.y1, c.y);
    }
    return r;
}

// The object's path, with the entries a grid lays out named by the food they show (their own
// names are all the template's).
std::string ControlName(const engine::GameObject& go) {
    std::string name;
    for (const engine::Transform* t = &go.transform(); t; t = t->Parent()) {
        const engine::GameObject& o = t->gameObject();
        std::string part = o.name();
        const engine::Transform* parent = t->Parent();
        if (parent && parent->gameObject().GetComponent<engine::GridLayoutGroup>())
            if (const auto* view = o.GetComponent<ShopItemUi>(); view && view->ShopItem)
                part = view->ShopItem->Id;
        name = name.empty() ? part : part + "/" + name;
    }
    return name;
}

// Every interactable control the player sees (not scrolled out of its view): where it is, whether
// it is whole on the screen and whether a tap at its centre reaches it.
nlohmann::json Controls(const engine::World& world) {
    const std::vector<platform::UiElement> ui = platform::CollectUi(world);
    const engine::Vector2 screen = engine::Input::ScreenSize();
    nlohmann::json out = nlohmann::json::array();
    for (const platform::UiElement& e : ui) {
        if (e.worldSpace) continue;
        engine::Button* b = platform::ButtonOf(e);
        if (!b || &b->gameObject() != &e.graphic->gameObject()) continue;
        if (!b->interactable || !b->isActiveAndEnabled()) continue;
        platform::ScreenRect r = BoundsOf(e);
        if (e.clip && r.Intersect(*e.clip).Empty()) continue;
        const float slack = 0.5f;  // rounding of the corners
        const bool inClip = !e.clip || (r.x0 >= e.clip->x0 - slack && r.x1 <= e.clip->x1 + slack &&
                                        r.y0 >= e.clip->y0 - slack && r.y1 <= e.clip->y1 + slack);
        const bool onScreen = inClip && screen.x > 0 && r.x0 >= -slack && r.y0 >= -slack &&
                              r.x1 <= screen.x + slack && r.y1 <= screen.y + slack;
        const engine::Vector2 centre{(r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f};
        const platform::UiElement* hit = platform::HitTest(ui, centre);
        const bool reachable = hit && platform::ButtonOf(*hit) == b;
        out.push_back({{"name", ControlName(b->gameObject())},
                       {"rect", RectJson(r)},
                       {"onScreen", onScreen},
                       {"reachable", reachable}});
    }
    return out;
}

// Where a label is drawn, or null when it is hidden.
nlohmann::json LabelRect(const engine::World& world, const engine::TextLabel* label) {
    if (!label || !label->isActiveAndEnabled()) return nullptr;
    for (const platform::UiElement& e : platform::CollectUi(world))
        if (e.graphic == label) return RectJson(BoundsOf(e));
    return nullptr;
}

// Where the pictures of the locked foods' entries are drawn, by food id: the part left visible by
// their scroll view; entries scrolled out of it are left out.
nlohmann::json LockedPictureRects(const engine::World& world) {
    nlohmann::json out = nlohmann::json::object();
    const std::vector<platform::UiElement> ui = platform::CollectUi(world);
    for (const ShopItemUi* view : world.FindObjectsOfType<ShopItemUi>(false)) {
        if (!view->ShopItem || view->Status() != ItemStatus::Locked || !view->_itemImage) continue;
        for (const platform::UiElement& e : ui) {
            if (e.graphic != view->_itemImage.get()) continue;
            platform::ScreenRect r = BoundsOf(e);
            if (e.clip) r = r.Intersect(*e.clip);
            if (!r.Empty()) out[view->ShopItem->Id] = RectJson(r);
        }
    }
    return out;
}

}  // namespace

bool ParseSizeOption(const std::string& text, std::pair<int, int>& out) {
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    auto number = [](const char* begin, const char* end, int& value) {
        auto [ptr, ec] = std::from_chars(begin, end, value);
        return ec == std::errc() && ptr == end && begin != end && value >= 1 && value <= 16384;
    };
    const char* s = text.data();
    return number(s, s + x, out.first) && number(s + x + 1, s + text.size(), out.second);
}

nlohmann::json Summarize(const engine::World& world) {
    using ZPEngine::Scripts::Managers::GameManager;
    nlohmann::json s = {{"scene", world.SceneName()},
                        {"time", std::round(world.Time() * 1e6) / 1e6},
                        {"frames", world.FrameCount()}};

    auto* flow = world.FindObjectOfType<GameManager>(true);
    s["screen"] = flow && flow->CurrentState ? flow->CurrentState->GetName() : "";
    // A runner scene has figures of its own, and none of the feeding game's.
    if (auto* run = world.FindObjectOfType<ZPEngine::Scripts::Characters::RunTracker>(true)) {
        s["distance"] = std::round(static_cast<double>(run->Distance()) * 100) / 100;  // metres, to the cm
        s["coins"] = run->Coins();
        s["deaths"] = run->Deaths();
        s["controls"] = Controls(world);
        AddSaveFigures(s, world);
        return s;
    }
    auto* ledger = world.FindObjectOfType<EnhancementsController>(true);
    s["money"] = ledger ? Clean(ledger->TotalMoney) : 0.0;
    s["weight"] = ledger ? Clean(ledger->PlayerWeight) : 0.0;
    s["income"] = ledger ? Clean(ledger->Income()) : 0.0;
    // The count on the upgrades badge: its text while the badge is on, none while it is off.
    int badge = 0;
    if (ledger && ledger->_notificationImage && ledger->_notificationImage->gameObject().activeSelf() &&
        ledger->_notificationText) {
        const std::string& text = ledger->_notificationText->text();
        std::from_chars(text.data(), text.data() + text.size(), badge);
    }
    s["badge"] = badge;
    auto* pace = world.FindObjectOfType<MergeableController>(true);
    s["pace"] = pace ? Clean(pace->SpeedMultiplier()) : 0.0;
    size_t balls = 0;
    if (pace)
        for (auto& ball : pace->Mergeables) balls += ball ? 1 : 0;
    s["balls"] = balls;

    auto* shop = world.FindObjectOfType<ShopController>(true);
    s["activeFood"] = shop && shop->_lastActivatedItem ? shop->_lastActivatedItem->Id : "";
    nlohmann::json foods = nlohmann::json::array();
    if (shop)
        for (const ShopItem& item : shop->_shopItems)
            foods.push_back({{"id", item.Id}, {"status", ItemStatusName(item.Status)}});
    s["foods"] = foods;

    nlohmann::json upgrades = nlohmann::json::object();
    for (Enhancement* e : world.FindObjectsOfType<Enhancement>(true))
        upgrades[std::string(e->TypeName())] = {
            {"level", e->_upgradeLevel}, {"price", Clean(e->Price)}, {"value", Clean(e->Value)}};
    s["upgrades"] = upgrades;

    // Which of the panels the panel buttons open are on the screen.
    nlohmann::json panels = nlohmann::json::object();
    if (auto* buttons = world.FindObjectOfType<UIButtons>(true)) {
        auto shown = [](const engine::Ref<engine::GameObject>& panel) {
            return panel && panel->activeInHierarchy();
        };
        panels["upgrades"] = shown(buttons->_upgradeToggleMenu);
        panels["bag"] = shown(buttons->_bagScroolMenu);
        // 0 with the bag's first row at the top, 1 scrolled to its end.
        double scroll = 0;
        if (engine::GameObject* bag = buttons->_bagScroolMenu.get())
            if (auto* view = bag->GetComponentInChildren<engine::ScrollRect>(true))
                scroll = std::clamp(1.0 - static_cast<double>(view->normalizedPosition().y), 0.0, 1.0);
        panels["bagScroll"] = std::round(scroll * 1e4) / 1e4;
    }
    s["panels"] = panels;

    // What the money, weight and level labels say, and where they are drawn.
    auto* loadout = world.FindObjectOfType<LoadoutState>(true);
    const engine::TextLabel* money = ledger ? ledger->_moneyText.get() : nullptr;
    const engine::TextLabel* weight = ledger ? ledger->_weightText.get() : nullptr;
    const engine::TextLabel* level = loadout ? loadout->LevelText.get() : nullptr;
    auto text = [](const engine::TextLabel* l) { return l ? l->text() : std::string(); };
    s["labels"] = {{"money", text(money)}, {"weight", text(weight)}, {"level", text(level)}};
    s["labelRects"] = {{"money", LabelRect(world, money)},
                       {"weight", LabelRect(world, weight)},
                       {"level", LabelRect(world, level)}};
    s["controls"] = Controls(world);
    s["lockedPictures"] = LockedPictureRects(world);

    AddSaveFigures(s, world);
    return s;
}

int ProgressExitCode(const engine::World& world, std::ostream& err) {
    using ZPEngine::Scripts::Managers::DataManager;
    auto* data = world.FindObjectOfType<DataManager>(true);
    if (!data || !data->SaveFailing()) return 0;
    err << "munch: the progress of this run could not be saved (" << data->SaveErrors
        << " failed saves; the last: " << data->_saveError << ")\n";
    return kExitNotSaved;
}

namespace {

void PrintActionsAndSave(const nlohmann::json& s, std::ostream& out) {
    const auto& ignored = s["actions"]["ignored"];
    const uint64_t ignoredCount = s["actions"]["ignoredCount"].get<uint64_t>();
    out << "actions " << s["actions"]["performed"] << " performed, " << ignoredCount << " ignored\n";
    for (auto& a : ignored)
        out << "  line " << a["line"] << " (" << a["verb"].get<std::string>() << " at " << a["time"]
            << " s): " << a["why"].get<std::string>() << "\n";
    if (ignoredCount > ignored.size()) out << "  and " << ignoredCount - ignored.size() << " more\n";
    out << "save file " << s["saveFile"].get<std::string>();
    if (s["saveErrors"].get<int>() > 0) out << " (" << s["saveErrors"] << " failed saves)";
    out << "\n";
}

void PrintText(const nlohmann::json& s, std::ostream& out) {
    out << "scene " << s["scene"].get<std::string>() << ": " << s["frames"] << " frames, " << s["time"]
        << " s of game time\n";
    out << "screen " << s["screen"].get<std::string>() << "\n";
    if (s.contains("distance")) {
        out << "distance " << s["distance"] << ", coins " << s["coins"] << ", deaths " << s["deaths"] << "\n";
        PrintActionsAndSave(s, out);
        return;
    }
    out << "money " << s["money"] << ", weight " << s["weight"] << ", income " << s["income"] << ", pace "
        << s["pace"] << ", balls " << s["balls"] << ", badge " << s["badge"] << "\n";
    out << "active food " << s["activeFood"].get<std::string>() << "\n";
    out << "foods";
    for (auto& f : s["foods"])
        out << " " << f["id"].get<std::string>() << "=" << f["status"].get<std::string>();
    out << "\n";
    for (auto& [kind, u] : s["upgrades"].items())
        out << "upgrade " << kind << ": level " << u["level"] << ", price " << u["price"] << ", value "
            << u["value"] << "\n";
    if (!s["panels"].empty()) {
        out << "panels";
        for (auto& [name, shown] : s["panels"].items())
            if (shown.is_boolean()) out << " " << name << (shown.get<bool>() ? " shown" : " hidden");
        if (s["panels"].contains("bagScroll")) out << ", bag scrolled " << s["panels"]["bagScroll"];
        out << "\n";
    }
    PrintActionsAndSave(s, out);
}

}  // namespace

HeadlessSession::HeadlessSession() = default;
HeadlessSession::~HeadlessSession() = default;

int HeadlessSession::Load(const RunOptions& options, std::ostream& err) {
    options_ = options;
    std::string assets = options.assetsDir.empty() ? DefaultAssetsDir() : options.assetsDir;
    // A scene name stays inside the scenes folder; a file elsewhere takes the explicit flag.
    std::string scenePath = options.sceneFile;
    if (scenePath.empty()) {
        const std::string& name = options.scene;
        if (name.empty() || name.find_first_of(std::string_view("/\0", 2)) != std::string::npos ||
            name.find("..") != std::string::npos) {
            err << "munch: --scene: " << engine::Numbers::Quote(name) << " is not a scene name (a file of "
                << assets << "/scenes without .json; --scene-file FILE loads a file elsewhere)\n";
            return 2;
        }
        scenePath = assets + "/scenes/" + name + ".json";
        // The resources' file list answers where it is the scene's folder (a page's packed files).
        auto found = [&] {
            return engine::Resources::Root() == assets ? engine::Resources::HasNamedAssetFile("scenes", name)
                                                       : std::filesystem::exists(scenePath);
        };
        if (options.sceneText.empty() && !found()) {
            err << "munch: no scene named " << name << " (looked for " << scenePath << ")\n";
            return 2;
        }
    }

    // The script is read and checked in full before anything runs.
    if (!options.scriptPath.empty()) {
        std::string text, why;
        if (!engine::ReadWholeFile(options.scriptPath, text, &why)) {
            err << "munch: cannot read the script " << options.scriptPath << ": " << why << "\n";
            return 2;
        }
        ParsedScript script = ParseScript(text, options.scriptPath);
        if (!script.ok()) {
            err << "munch: " << script.error << "\n";
            return 2;
        }
        actions_ = std::move(script.actions);
    }

    // The scene's data assets (the themes) come from the same folder as the scene; setting the root
    // unloads what was loaded, so it is only set when it changes.
    if (engine::Resources::Root() != assets) engine::Resources::SetRoot(assets);
    // Input and the random generator are the world's own: a new world starts with no keys held.
    world_ = std::make_unique<engine::World>();
    world_->MakeCurrent();
    if (options.randomStart) engine::Random::InitState(*options.randomStart);
    // The interface is laid out for the screen from the first frame on.
    if (options.size)
        engine::Input::SetScreenSize(
            {static_cast<float>(options.size->first), static_cast<float>(options.size->second)});
    ownPointer_ = std::make_unique<platform::UiPointer>();
    if (!parts_.pointer) parts_.pointer = ownPointer_.get();
    if (options.prepareWorld) options.prepareWorld(*world_);
    try {
        if (options.sceneText.empty()) {
            world_->LoadScene(scenePath);
        } else {
            world_->LoadSceneFromText(options.sceneText, scenePath);
        }
    } catch (const engine::SceneError& e) {
        err << "munch: " << e.what() << "\n";
        world_.reset();
        return 2;
    }
    if (std::string problem = CheckAgainstScene(actions_, *world_, options.scriptPath); !problem.empty()) {
        err << "munch: " << problem << "\n";
        world_.reset();
        return 2;
    }
    return 0;
}

void HeadlessSession::Attach(const FrameParts& parts) {
    parts_ = parts;
    if (!parts_.pointer) parts_.pointer = ownPointer_.get();
}

float HeadlessSession::Frame(const FrameTiming& timing) {
    engine::World& world = *world_;
    const int steps = std::max(1, timing.steps);
    float covered = 0;
    for (int step = 0; step < steps; ++step) {
        // An action runs just before the first frame whose game time reaches its time.
        const double stepTime = world.Time() + static_cast<double>(timing.dt) + kTimeSlack;
        for (; next_ < actions_.size() && actions_[next_].time <= stepTime; ++next_) {
            const ScriptAction& action = actions_[next_];
            ActionOutcome outcome = Perform(action);
            if (outcome.performed) {
                ++performed_;
            } else {
                if (ignored_.size() < kKeptIgnored)
                    ignored_.push_back({action.line, VerbName(action.verb), action.time, outcome.why});
                ++ignoredCount_;
            }
        }
        if (parts_.pointer) {
            // The interface as the player sees it now, for the pointer; gathered only when the
            // pointer does something this frame, as it costs more than the rest of the step.
            namespace In = engine::Input;
            std::vector<platform::UiElement> seen;
            if (In::GetPointerDown() || In::GetPointerUp() || In::GetPointer() || In::ScrollDelta() != 0)
                seen = platform::CollectUi(world);
            parts_.pointer->Update(seen);
        }
        // The step ends the input frame: what was fed before it is "this frame" for exactly one step.
        world.Step(timing.dt);
        covered += timing.dt;
        // A scripted key is a tap: down for one step, released before the next.
        for (const std::string& key : keysDown_) engine::Input::KeyRelease(key);
        keysDown_.clear();
        if (timing.until && world.Time() >= *timing.until - kTimeSlack) break;
    }
    if (parts_.particles) parts_.particles->Step(world, covered);
    if (parts_.audio) parts_.audio->Update(world);
    return covered;
}

void HeadlessSession::Run(double seconds) {
    auto frames = static_cast<uint64_t>(seconds * 60.0 + 0.5);
    for (uint64_t i = 0; i < frames; ++i) Frame(FrameTiming{});
}

ActionOutcome HeadlessSession::Perform(const ScriptAction& action) {
    ActionOutcome outcome = app::Perform(action, *world_);
    if (outcome.performed && action.verb == Verb::Key) keysDown_.push_back(action.argument);
    return outcome;
}

void HeadlessSession::Pause(bool paused) {
    world_->ApplicationPause(paused);
    if (parts_.audio) parts_.audio->SetPaused(paused);
}

void HeadlessSession::Close() {
    // As when a player closes the game.
    world_->ApplicationPause(true);
    world_->ApplicationQuit();
    if (parts_.audio) parts_.audio->SetPaused(true);
}

nlohmann::json HeadlessSession::Summary() const {
    nlohmann::json summary = Summarize(*world_);
    nlohmann::json ignored = nlohmann::json::array();
    for (const Ignored& i : ignored_)
        ignored.push_back({{"line", i.line}, {"verb", i.verb}, {"time", i.time}, {"why", i.why}});
    summary["actions"] = {{"performed", performed_},
                          {"ignored", ignored},
                          {"ignoredCount", ignoredCount_},
                          {"pending", actions_.size() - next_}};
    return summary;
}

int RunHeadless(const RunOptions& options, std::ostream& out, std::ostream& err) {
    HeadlessSession session;
    if (int code = session.Load(options, err); code != 0) return code;
    session.Run(options.seconds);
    session.Close();
    nlohmann::json summary = session.Summary();
    if (options.json) {
        out << summary.dump() << "\n";
    } else {
        PrintText(summary, out);
    }
    return ProgressExitCode(session.world(), err);
}

}  // namespace app
