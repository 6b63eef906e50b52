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
#include "engine/Paths.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/World.h"
#include "game/eating/MergeableController.h"
#include "game/economy/Enhancement.h"
#include "game/economy/EnhancementsController.h"
#include "game/economy/ShopController.h"
#include "game/economy/UIButtons.h"
#include "game/flow/GameManager.h"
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

}  // namespace

nlohmann::json Summarize(const engine::World& world) {
    using ZPEngine::Scripts::Managers::DataManager;
    using ZPEngine::Scripts::Managers::GameManager;
    using ZPEngine::Scripts::Managers::Helpers::SaveLoadManager;
    nlohmann::json s = {{"scene", world.SceneName()},
                        {"time", std::round(world.Time() * 1e6) / 1e6},
                        {"frames", world.FrameCount()}};

    auto* flow = world.FindObjectOfType<GameManager>(true);
    s["screen"] = flow && flow->CurrentState ? flow->CurrentState->GetName() : "";
    auto* ledger = world.FindObjectOfType<EnhancementsController>(true);
    s["money"] = ledger ? Clean(ledger->TotalMoney) : 0.0;
    s["weight"] = ledger ? Clean(ledger->PlayerWeight) : 0.0;
    s["income"] = ledger ? Clean(ledger->Income()) : 0.0;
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
    }
    s["panels"] = panels;

    auto* data = world.FindObjectOfType<DataManager>(true);
    // Where the save store keeps the progress holder's file.
    s["saveFile"] = engine::PersistentDataPath() + SaveLoadManager::DefaultFolderName + "/" +
                    (data ? data->_fileName : std::string("ZP.dat"));
    s["saveErrors"] = data ? data->SaveErrors : 0;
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

void PrintText(const nlohmann::json& s, std::ostream& out) {
    out << "scene " << s["scene"].get<std::string>() << ": " << s["frames"] << " frames, " << s["time"]
        << " s of game time\n";
    out << "screen " << s["screen"].get<std::string>() << "\n";
    out << "money " << s["money"] << ", weight " << s["weight"] << ", income " << s["income"] << ", pace "
        << s["pace"] << ", balls " << s["balls"] << "\n";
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
            out << " " << name << (shown.get<bool>() ? " shown" : " hidden");
        out << "\n";
    }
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
            err << "munch: --scene: \"" << name << "\" is not a scene name (a file of " << assets
                << "/scenes without .json; --scene-file FILE loads a file elsewhere)\n";
            return 2;
        }
        scenePath = assets + "/scenes/" + name + ".json";
        if (!std::filesystem::exists(scenePath)) {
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
    if (options.randomStart) engine::Random::InitState(*options.randomStart);

    // The scene's data assets (the themes) come from the same folder as the scene; setting the root
    // unloads what was loaded, so it is only set when it changes.
    if (engine::Resources::Root() != assets) engine::Resources::SetRoot(assets);
    engine::Input::Reset();
    world_ = std::make_unique<engine::World>();
    world_->MakeCurrent();
    try {
        world_->LoadScene(scenePath);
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
            // The interface as the player sees it now, for the pointer.
            std::vector<platform::UiElement> seen = platform::CollectUi(world);
            parts_.pointer->Update(seen);
            if (step == 0) parts_.pointer->Scroll(seen, engine::Input::PointerPosition(), timing.scroll);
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
    summary["actions"] = {
        {"performed", performed_}, {"ignored", ignored}, {"ignoredCount", ignoredCount_},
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
