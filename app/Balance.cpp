#include "app/Balance.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <ostream>
#include <random>
#include <sstream>
#include <thread>

#include "app/HeadlessRun.h"
#include "app/Script.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "game/eating/MergeableController.h"
#include "game/economy/Enhancement.h"
#include "game/economy/EnhancementsController.h"
#include "game/economy/MoneyTrigger.h"
#include "game/economy/ShopController.h"
#include "game/persistence/SaveMedium.h"

namespace app {

using nlohmann::json;
using ZPEngine::Scripts::Managers::Helpers::MemorySaveMedium;
using ZPEngine::Scripts::Managers::Helpers::UseSaveMedium;

// ---- Designer values ----

std::vector<double> Sweep::Values() const {
    std::vector<double> out;
    // Each value from the start and its index, so no rounding piles up along the grid.
    for (int i = 0; i < 100000; ++i) {
        double v = from + step * i;
        if (v > to + std::abs(step) * 1e-9) break;
        out.push_back(std::round(v * 1e9) / 1e9);
    }
    return out;
}

namespace {

bool ParseDouble(std::string_view text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end && std::isfinite(out);
}

json ReadValue(const std::string& text) {
    json value = json::parse(text, nullptr, false);
    if (value.is_discarded()) return json(text);  // a bare word is a string
    return value;
}

// The object at "A/B/C" under `list` (the scene's objects or templates), or null.
json* FindObject(json& list, std::string_view path) {
    json* level = &list;
    json* found = nullptr;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        found = nullptr;
        if (!level->is_array()) return nullptr;
        for (json& o : *level)
            if (o.is_object() && o.value("name", "") == name) {
                found = &o;
                break;
            }
        if (!found) return nullptr;
        if (!path.empty()) {
            if (!found->contains("children")) return nullptr;
            level = &(*found)["children"];
        }
    }
    return found;
}

void ForEachComponent(json& list, const std::function<void(json&)>& visit) {
    if (!list.is_array()) return;
    for (json& o : list) {
        if (!o.is_object()) continue;
        if (o.contains("components") && o["components"].is_array())
            for (json& c : o["components"]) visit(c);
        if (o.contains("children")) ForEachComponent(o["children"], visit);
    }
}

std::string SetOne(json& scene, const SceneOverride& set) {
    const std::string where = "--set " + set.path + ": ";
    json value = ReadValue(set.value);
    if (set.path.rfind("food:", 0) == 0) {
        std::string rest = set.path.substr(5);
        size_t dot = rest.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == rest.size())
            return where + "a food's value is food:ID.Field (for example food:banana.Price)";
        std::string id = rest.substr(0, dot), field = rest.substr(dot + 1);
        bool found = false;
        auto visit = [&](json& c) {
            if (!c.is_object() || c.value("type", "") != "ShopController" || !c.contains("fields")) return;
            json& items = c["fields"]["_shopItems"];
            if (!items.is_array()) return;
            for (json& item : items)
                if (item.is_object() && item.value("Id", "") == id) {
                    item[field] = value;
                    found = true;
                }
        };
        ForEachComponent(scene["objects"], visit);
        ForEachComponent(scene["templates"], visit);
        return found ? "" : where + "the scene has no food with the id \"" + id + "\"";
    }
    size_t colon = set.path.rfind(':');
    size_t dot = colon == std::string::npos ? std::string::npos : set.path.find('.', colon);
    if (colon == std::string::npos || colon == 0 || dot == std::string::npos || dot == colon + 1 ||
        dot + 1 == set.path.size())
        return where +
               "a path is OBJECT:Component.field (for example Game/Upgrades/Income:Income.Price) or "
               "food:ID.Field";
    std::string object = set.path.substr(0, colon);
    std::string type = set.path.substr(colon + 1, dot - colon - 1);
    std::string field = set.path.substr(dot + 1);
    json* target = object[0] == '$' ? FindObject(scene["templates"], std::string_view(object).substr(1))
                                    : FindObject(scene["objects"], object);
    if (!target) return where + "the scene has no object " + object;
    if (target->contains("components") && (*target)["components"].is_array())
        for (json& c : (*target)["components"])
            if (c.is_object() && c.value("type", "") == type) {
                c["fields"][field] = value;
                return "";
            }
    return where + "the object " + object + " has no " + type + " component";
}

}  // namespace

std::string ApplyOverrides(std::string& sceneText, const std::vector<SceneOverride>& sets) {
    if (sets.empty()) return "";
    json scene = json::parse(sceneText, nullptr, false);
    if (scene.is_discarded() || !scene.is_object()) return "the scene file is not valid JSON";
    for (const SceneOverride& set : sets)
        if (std::string problem = SetOne(scene, set); !problem.empty()) return problem;
    sceneText = scene.dump();
    return "";
}

bool ParseOverride(const std::string& text, SceneOverride& out) {
    size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) return false;
    out.path = text.substr(0, eq);
    out.value = text.substr(eq + 1);
    return true;
}

bool ParseSweep(const std::string& text, Sweep& out, std::string& why) {
    SceneOverride set;
    if (!ParseOverride(text, set)) {
        why = "--sweep takes PATH=FROM:TO:STEP, not " + text;
        return false;
    }
    out.path = set.path;
    std::string_view v = set.value;
    size_t a = v.find(':');
    size_t b = a == std::string_view::npos ? a : v.find(':', a + 1);
    if (b == std::string_view::npos || !ParseDouble(v.substr(0, a), out.from) ||
        !ParseDouble(v.substr(a + 1, b - a - 1), out.to) || !ParseDouble(v.substr(b + 1), out.step)) {
        why = "--sweep takes PATH=FROM:TO:STEP with three numbers, not " + text;
        return false;
    }
    if (!(out.step > 0) || out.to < out.from) {
        why = "--sweep needs FROM <= TO and a STEP above 0: " + text;
        return false;
    }
    if (out.Values().size() >= 100000) {
        why = "--sweep gives too many values: " + text;
        return false;
    }
    return true;
}

bool ParseShard(const std::string& text, int& index, int& count) {
    size_t slash = text.find('/');
    if (slash == std::string::npos) return false;
    std::string_view a(text.data(), slash), b(text.data() + slash + 1, text.size() - slash - 1);
    auto ra = std::from_chars(a.data(), a.data() + a.size(), index);
    auto rb = std::from_chars(b.data(), b.data() + b.size(), count);
    return !a.empty() && !b.empty() && ra.ec == std::errc() && ra.ptr == a.data() + a.size() &&
           rb.ec == std::errc() && rb.ptr == b.data() + b.size() && count >= 1 && count <= 100000 &&
           index >= 1 && index <= count;
}

// ---- Players ----

namespace {

// A bot draws its timing from a generator of its own, so that what it does never moves the game's
// own draws; around `mean`, within +-`spread`.
double Around(engine::Random::Generator& draws, double mean, double spread) {
    return mean + spread * (2.0 * draws.Value() - 1.0);
}

uint64_t NameHash(const std::string& name) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    return h;
}

// A player's start value comes from the run's, its strategy and its number alone: a sweep or a
// shard hands each player the one a whole run gives it.
uint64_t PlayerSeed(uint64_t runSeed, const std::string& strategy, int player) {
    engine::Random::Generator mix{runSeed ^ NameHash(strategy) ^
                                  (static_cast<uint64_t>(player + 1) * 0xD1B54A32D192ED03ull)};
    const uint64_t high = mix.NextUInt();
    return ((high << 32) | mix.NextUInt()) >> 1;
}

// What a player sees on the screen: money, weight, prices, levels and which foods are for sale.
struct Screen {
    EnhancementsController* ledger = nullptr;
    MergeableController* pace = nullptr;
    ShopController* shop = nullptr;
    std::vector<Enhancement*> upgrades;
    bool moneyZone = false;

    void Look(engine::World& world) {
        ledger = world.FindObjectOfType<EnhancementsController>(true);
        pace = world.FindObjectOfType<MergeableController>(true);
        shop = world.FindObjectOfType<ShopController>(true);
        upgrades = world.FindObjectsOfType<Enhancement>(true);
        moneyZone = world.FindObjectOfType<MoneyTrigger>(false) != nullptr;
    }
    double Money() const { return ledger ? ledger->TotalMoney : 0; }
    double Weight() const { return ledger ? ledger->PlayerWeight : 0; }
    int FoodsOwned() const {
        int n = 0;
        if (shop)
            for (const ShopItem& item : shop->_shopItems)
                n += item.Status == ItemStatus::Purchased || item.Status == ItemStatus::Activated;
        return n;
    }
};

// Something to buy and the press that buys it.
struct Offer {
    Verb verb;
    std::string argument;
    double price;
    double gain;  // relative growth of the earning rate it brings
};

// The earning rate, as a player would reckon it: bites of income x food multiplier every period,
// and with a money zone a credit of income per ball every four seconds, all faster with the pace.
double Rate(double income, double pace, double multiplier, double balls, bool zone) {
    return income * pace * (multiplier / MergeableController::BasePeriod + (zone ? balls / 4.0 : 0.0));
}

std::vector<Offer> Affordable(const Screen& s) {
    std::vector<Offer> out;
    const double money = s.Money();
    const double income = s.ledger ? s.ledger->Income() : 1;
    const double pace = s.pace ? s.pace->_speedMultiplier : 1;
    double balls = 0;
    if (s.pace)
        for (auto& ball : s.pace->Mergeables) balls += ball ? 1 : 0;
    const double multiplier = s.shop ? s.shop->LastActivatedWeightMultiplier() : 1;
    const double now = std::max(1e-9, Rate(income, pace, multiplier, balls, s.moneyZone));
    for (Enhancement* e : s.upgrades) {
        if (!e->IsPurchasable()) continue;
        const std::string kind(e->TypeName());
        double later = now;
        if (kind == "Income")
            later = Rate(income + e->_valueMultiplier, pace, multiplier, balls, s.moneyZone);
        if (kind == "SpeedUp")
            later = Rate(income, pace + e->_valueMultiplier, multiplier, balls, s.moneyZone);
        if (kind == "AddMergeable") later = Rate(income, pace, multiplier, balls + 1, s.moneyZone);
        out.push_back({Verb::Buy, kind, e->Price, later / now - 1});
    }
    if (s.shop)
        for (const ShopItem& item : s.shop->_shopItems)
            if (item.Status == ItemStatus::Purchasable && item.Price <= money)
                out.push_back({Verb::BuyFood, item.Id, item.Price,
                               Rate(income, pace, item.MultiplyValue, balls, s.moneyZone) / now - 1});
    return out;
}

class Bot {
public:
    Bot(HeadlessSession& session, Screen& screen, uint64_t seed)
        : session_(session), screen_(screen), rng_{seed} {}
    virtual ~Bot() = default;
    // Called before every frame with the game time the frame starts at.
    virtual void Act(double now) = 0;

protected:
    // The buttons a verb presses, found again once the scene has gained or lost objects: finding them
    // is the dearest part of a tap.
    struct Controls {
        size_t objects = 0;
        std::vector<engine::Ref<engine::Button>> buttons;
    };
    std::map<std::pair<int, std::string>, Controls> controls_;
    std::vector<engine::Button*> found_;
    ActionOutcome PressControl(const ScriptAction& action) {
        engine::World& world = session_.world();
        Controls& c = controls_[{static_cast<int>(action.verb), action.argument}];
        std::vector<engine::Button*>& buttons = found_;
        buttons.clear();
        bool stale = c.buttons.empty();
        for (auto& b : c.buttons) {
            stale = stale || !b;
            buttons.push_back(b.get());
        }
        // Objects came or went (balls, mostly). The world keeps its objects in the order they were
        // made, so a button made since comes after those found: while one of these can be pressed,
        // it is still the first that can, and the search would find it again.
        if (!stale && c.objects != world.ObjectCount())
            stale = std::none_of(buttons.begin(), buttons.end(), [](const engine::Button* b) {
                return b->gameObject().activeInHierarchy() && b->enabled() && b->interactable;
            });
        if (stale) {
            buttons = ControlsFor(action, world);
            c.objects = world.ObjectCount();
            c.buttons.assign(buttons.begin(), buttons.end());
        }
        return PressFirst(buttons);
    }
    bool Press(Verb verb, std::string argument = {}) {
        ScriptAction action;
        action.verb = verb;
        action.argument = std::move(argument);
        ActionOutcome outcome = PressControl(action);
        // A buy button on a hidden panel: open the panel, as a player would, and press again.
        if (!outcome.performed && outcome.why == "the control is hidden" &&
            (verb == Verb::Buy || verb == Verb::BuyFood)) {
            ScriptAction open;
            open.verb = Verb::Open;
            open.argument = verb == Verb::Buy ? "upgrades" : "bag";
            if (PressControl(open).performed) outcome = PressControl(action);
        }
        return outcome.performed;
    }
    // One purchase a frame while shopping; false when nothing more is bought.
    bool BuyOne(bool cheapest) {
        std::vector<Offer> offers = Affordable(screen_);
        const Offer* pick = nullptr;
        for (const Offer& o : offers) {
            if (cheapest) {
                if (!pick || o.price < pick->price) pick = &o;
            } else if (o.gain > 0 && (!pick || o.price / o.gain < pick->price / pick->gain)) {
                pick = &o;  // pays back soonest
            }
        }
        return pick && Press(pick->verb, pick->argument);
    }
    HeadlessSession& session_;
    Screen& screen_;
    engine::Random::Generator rng_;
    bool started_ = false;
    double startAt_ = -1;
    bool Started(double now) {
        if (started_) return true;
        if (startAt_ < 0) startAt_ = Around(rng_, 1.0, 0.5);
        if (now >= startAt_) {
            Press(Verb::Start);
            started_ = true;
        }
        return false;
    }
};

// Opens the game now and then: sells what was eaten and buys the cheapest things it can afford.
class IdleBot : public Bot {
public:
    using Bot::Bot;
    void Act(double now) override {
        if (!Started(now)) return;
        if (shopping_) {
            shopping_ = BuyOne(true);
            return;
        }
        if (next_ < 0) next_ = now + Around(rng_, 120, 30);
        if (now >= next_) {
            Press(Verb::Sell);
            shopping_ = true;
            next_ = now + Around(rng_, 120, 30);
        }
    }

private:
    double next_ = -1;
    bool shopping_ = false;
};

// Taps in bursts, sells every half minute and buys the cheapest affordable thing.
class CasualBot : public Bot {
public:
    using Bot::Bot;
    void Act(double now) override {
        if (!Started(now)) return;
        if (burstAt_ < 0) {
            burstAt_ = now + Around(rng_, 5, 3);
            sellAt_ = now + Around(rng_, 30, 3);
        }
        if (now >= burstAt_) {
            burstEnd_ = now + Around(rng_, 6, 2);
            burstAt_ = now + Around(rng_, 20, 6);
            tapAt_ = now;
        }
        if (now < burstEnd_ && now >= tapAt_) {
            Press(Verb::Tap);
            tapAt_ = now + Around(rng_, 0.33, 0.1);
        }
        if (shopping_) {
            shopping_ = BuyOne(true);
        } else if (now >= sellAt_) {
            Press(Verb::Sell);
            shopping_ = true;
            sellAt_ = now + Around(rng_, 30, 3);
        }
    }

private:
    double burstAt_ = -1, burstEnd_ = -1, tapAt_ = 0, sellAt_ = 0;
    bool shopping_ = false;
};

// Taps as fast as a thumb, sells often and buys what pays back soonest.
class EagerBot : public Bot {
public:
    using Bot::Bot;
    void Act(double now) override {
        if (!Started(now)) return;
        if (now >= tapAt_) {
            Press(Verb::Tap);
            tapAt_ = now + Around(rng_, 0.125, 0.03);
        }
        if (sellAt_ < 0) sellAt_ = now + Around(rng_, 12, 2);
        if (shopping_) {
            shopping_ = BuyOne(false);
        } else if (now >= sellAt_) {
            Press(Verb::Sell);
            shopping_ = true;
            sellAt_ = now + Around(rng_, 12, 2);
        }
    }

private:
    double tapAt_ = 0, sellAt_ = -1;
    bool shopping_ = false;
};

// A headless script, every action a little late by the player's own jitter (up to a fifth of a second).
class ScriptBot : public Bot {
public:
    ScriptBot(HeadlessSession& session, Screen& screen, uint64_t seed, std::vector<ScriptAction> actions)
        : Bot(session, screen, seed), actions_(std::move(actions)) {
        double previous = 0;
        for (ScriptAction& a : actions_) {
            a.time = std::max(previous, a.time + 0.2 * rng_.Value());
            previous = a.time;
        }
    }
    void Act(double now) override {
        const double due = now + 1.0 / 60.0 + 1e-9;
        for (; next_ < actions_.size() && actions_[next_].time <= due; ++next_)
            session_.Perform(actions_[next_]);
    }

private:
    std::vector<ScriptAction> actions_;
    size_t next_ = 0;
};

struct StrategyPlan {
    std::string name;    // idle, casual, eager, or the script's file name without its folder and extension
    std::string source;  // the script's path, for messages
    std::vector<ScriptAction> script;
    bool isScript = false;
};

// Compares what is on the screen after each frame with the frame before: purchases, levels, sales.
class Recorder {
public:
    explicit Recorder(PlayerRun& run) : run_(run) {}
    void Observe(const Screen& s, double now) {
        // Every frame: the lists of the frame before are filled again rather than made anew.
        std::vector<int>& statuses = statusesNow_;
        std::vector<int>& levels = levelsNow_;
        std::vector<double>& prices = pricesNow_;
        statuses.clear();
        levels.clear();
        prices.clear();
        if (s.shop)
            for (const ShopItem& item : s.shop->_shopItems) statuses.push_back(static_cast<int>(item.Status));
        for (Enhancement* e : s.upgrades) {
            levels.push_back(e->_upgradeLevel);
            prices.push_back(e->Price);
        }
        const double weight = s.Weight();
        if (seen_) {
            auto owned = [](int st) {
                return st == static_cast<int>(ItemStatus::Purchased) ||
                       st == static_cast<int>(ItemStatus::Activated);
            };
            for (size_t i = 0; i < statuses.size() && i < statuses_.size(); ++i)
                if (owned(statuses[i]) && !owned(statuses_[i]))
                    run_.events.push_back(
                        {now, "food", s.shop->_shopItems[i].Id, 0, s.shop->_shopItems[i].Price});
            for (size_t i = 0; i < levels.size() && i < levels_.size(); ++i)
                for (int l = levels_[i] + 1; l <= levels[i]; ++l)
                    run_.events.push_back(
                        {now, "upgrade", std::string(s.upgrades[i]->TypeName()), l, prices_[i]});
            // Only a sale takes weight away.
            if (weight < weight_) run_.events.push_back({now, "sale", "", 0, weight_});
        }
        seen_ = true;
        statuses_.swap(statuses);
        levels_.swap(levels);
        prices_.swap(prices);
        weight_ = weight;
    }

private:
    PlayerRun& run_;
    bool seen_ = false;
    std::vector<int> statuses_, levels_, statusesNow_, levelsNow_;
    std::vector<double> prices_, pricesNow_;
    double weight_ = 0;
};

double Clean(double value) {
    // Single-precision amounts in their shortest form, so the CSV reads back the same numbers.
    float f = static_cast<float>(value);
    char buffer[32];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, f);
    double out = 0;
    std::from_chars(buffer, written.ptr, out);
    return out;
}

constexpr int kSampleFrames = 600;  // money and weight every ten seconds

bool Play(PlayerRun& run, const StrategyPlan& strategy, const std::string& sceneText,
          const std::string& assets, double seconds, std::atomic<uint64_t>& framesPlayed,
          std::string& problem) {
    RunOptions options;
    options.assetsDir = assets;
    options.sceneText = sceneText;
    options.randomStart = run.seed;
    // The player's saves stay in memory: the same bytes at the same moments as on a phone, without a
    // file replaced at every credit (which would measure the file system, not the game).
    options.prepareWorld = [](engine::World& world) {
        UseSaveMedium(world, std::make_shared<MemorySaveMedium>());
    };
    HeadlessSession session;
    std::ostringstream err;
    if (session.Load(options, err) != 0) {
        problem = err.str();
        return false;
    }
    Screen screen;
    screen.Look(session.world());
    std::unique_ptr<Bot> player;
    if (strategy.isScript) {
        player = std::make_unique<ScriptBot>(session, screen, run.seed, strategy.script);
    } else if (strategy.name == "idle") {
        player = std::make_unique<IdleBot>(session, screen, run.seed);
    } else if (strategy.name == "casual") {
        player = std::make_unique<CasualBot>(session, screen, run.seed);
    } else {
        player = std::make_unique<EagerBot>(session, screen, run.seed);
    }
    Recorder recorder(run);
    const auto frames = static_cast<uint64_t>(seconds * 60.0 + 0.5);
    auto sample = [&](double time) {
        run.samples.push_back({time, Clean(screen.Money()), Clean(screen.Weight()), screen.FoodsOwned()});
    };
    sample(0);
    for (uint64_t f = 1; f <= frames; ++f) {
        player->Act(session.world().Time());
        session.Frame(FrameTiming{});
        // Times as whole frames in seconds, the same however the single-precision sum rounds.
        const double now = static_cast<double>(f) / 60.0;
        recorder.Observe(screen, now);
        if (f % kSampleFrames == 0 || f == frames) sample(now);
        if (f % kSampleFrames == 0) framesPlayed.fetch_add(kSampleFrames, std::memory_order_relaxed);
    }
    for (BalanceEvent& e : run.events) e.amount = Clean(e.amount);
    session.Close();
    return true;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string FormatDuration(double seconds) {
    long s = std::lround(seconds);
    std::ostringstream out;
    if (s >= 3600)
        out << s / 3600 << ":" << std::setw(2) << std::setfill('0') << (s / 60) % 60;
    else
        out << s / 60;
    out << ":" << std::setw(2) << std::setfill('0') << s % 60;
    return out.str();
}

}  // namespace

// ---- The run ----

int RunBalance(const BalanceOptions& options, std::ostream& out, std::ostream& err) {
    const std::string assets = options.assetsDir.empty() ? DefaultAssetsDir() : options.assetsDir;
    const std::string scenePath = assets + "/scenes/Feeding.json";
    std::string baseText = ReadFile(scenePath);
    if (baseText.empty()) {
        err << "munch: cannot read the scene " << scenePath << "\n";
        return 2;
    }
    if (!(options.minutes > 0) || options.minutes > 24 * 60) {
        err << "munch: --minutes must be above 0 and at most a day (1440)\n";
        return 2;
    }
    if (options.players < 1) {
        err << "munch: --players must be at least 1\n";
        return 2;
    }

    // Strategies: every script is read and checked before anything runs.
    std::vector<StrategyPlan> strategies;
    std::vector<std::string> names = options.strategies;
    if (names.empty()) names = {"idle", "casual", "eager"};
    for (const std::string& name : names) {
        StrategyPlan plan;
        plan.name = name;
        if (name != "idle" && name != "casual" && name != "eager") {
            std::string text = ReadFile(name);
            if (!std::filesystem::is_regular_file(name)) {
                err << "munch: --strategy is idle, casual, eager or a script file; cannot read " << name
                    << "\n";
                return 2;
            }
            ParsedScript script = ParseScript(text, name);
            if (!script.ok()) {
                err << "munch: " << script.error << "\n";
                return 2;
            }
            plan.isScript = true;
            plan.source = name;
            plan.script = std::move(script.actions);
            plan.name = std::filesystem::path(name).stem().string();
        }
        for (const StrategyPlan& other : strategies)
            if (other.name == plan.name) {
                err << "munch: the strategy " << plan.name << " is named twice\n";
                return 2;
            }
        strategies.push_back(std::move(plan));
    }

    // Every variant's scene is built once here, so a bad path or value stops the run before it starts.
    std::vector<double> values = options.sweep ? options.sweep->Values() : std::vector<double>{0};
    std::vector<std::string> variants;  // the scene text of each swept value
    BalanceResult result;
    result.minutes = options.minutes;
    result.sweepPath = options.sweep ? options.sweep->path : "";
    for (const SceneOverride& set : options.sets) result.sets.push_back(set.path + "=" + set.value);
    for (const StrategyPlan& s : strategies) result.strategies.push_back(s.name);

    // The players' saves live in a folder of the run's own, removed at the end.
    const std::string previousData = engine::PersistentDataPath();
    std::filesystem::path shm("/dev/shm");
    std::error_code ec;
    std::filesystem::path base =
        std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
    std::filesystem::path dataDir =
        base / ("munch-balance-" + std::to_string(::getpid()) + "-" +
                std::to_string(
                    NameHash(std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))));
    std::filesystem::create_directories(dataDir, ec);
    // The process is left as it was found: a caller (a test, a tool) goes on with its own folders.
    struct Restore {
        std::string previous;
        std::filesystem::path dir;
        std::string resources = engine::Resources::Root();
        ~Restore() {
            engine::SetPersistentDataPath(previous);
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
            engine::Log::SetMinimumLevel(engine::LogLevel::Info);
            if (engine::Resources::Root() != resources) engine::Resources::SetRoot(resources);
        }
    } restore{previousData, dataDir};
    engine::SetPersistentDataPath(dataDir.string());
    // The publisher's start-up notices would come once per player; only errors are shown.
    engine::Log::SetMinimumLevel(engine::LogLevel::Error);
    if (engine::Resources::Root() != assets) engine::Resources::SetRoot(assets);

    for (double value : values) {
        std::vector<SceneOverride> sets = options.sets;
        if (options.sweep) {
            // The shortest form that reads back as the same number.
            char buffer[32];
            auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
            sets.push_back({options.sweep->path, std::string(buffer, written.ptr)});
        }
        std::string text = baseText;
        if (std::string problem = ApplyOverrides(text, sets); !problem.empty()) {
            err << "munch: " << problem << "\n";
            return 2;
        }
        // The engine's own field reader checks every value's kind and range.
        engine::World probe;
        probe.MakeCurrent();
        try {
            probe.LoadSceneFromText(text, scenePath);
        } catch (const engine::SceneError& e) {
            err << "munch: " << (sets.empty() ? "" : "with the values of --set and --sweep, ") << e.what()
                << "\n";
            return 2;
        }
        if (result.foods.empty()) {
            if (auto* shop = probe.FindObjectOfType<ShopController>(true))
                for (const ShopItem& item : shop->_shopItems) result.foods.push_back(item.Id);
            for (Enhancement* e : probe.FindObjectsOfType<Enhancement>(true))
                result.upgrades.emplace_back(std::string(e->TypeName()), e->_maxLevel);
            for (const StrategyPlan& s : strategies)
                if (s.isScript)
                    if (std::string problem = CheckAgainstScene(s.script, probe, s.source);
                        !problem.empty()) {
                        err << "munch: " << problem << "\n";
                        return 2;
                    }
        }
        variants.push_back(std::move(text));
    }

    // The whole run's players in order; this shard plays every N-th.
    struct Job {
        PlayerRun run;
        const StrategyPlan* strategy;
    };
    std::vector<Job> jobs;
    int index = 0;
    for (size_t v = 0; v < values.size(); ++v)
        for (const StrategyPlan& s : strategies)
            for (int p = 0; p < options.players; ++p, ++index) {
                if (index % options.shardCount != options.shardIndex - 1) continue;
                Job job;
                job.run.job = index;
                job.run.variant = static_cast<int>(v);
                job.run.value = options.sweep ? values[v] : 0;
                job.run.strategy = s.name;
                job.run.player = p;
                job.run.seed = PlayerSeed(options.seed, s.name, p);
                job.strategy = &s;
                jobs.push_back(std::move(job));
            }

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int threads = std::max(1, std::min<int>(options.jobs > 0 ? options.jobs : static_cast<int>(cores),
                                                  static_cast<int>(jobs.size())));
    const double seconds = options.minutes * 60;
    // The dearest players start first, so the run does not end on a thread that took an eager player
    // last while the others wait (an eager hour costs about twice an idle one). Results stay in job
    // order: only the order of starting changes.
    auto cost = [](const StrategyPlan& s) {
        return s.isScript ? 1 : s.name == "eager" ? 0 : s.name == "casual" ? 1 : 2;
    };
    std::vector<size_t> order(jobs.size());
    for (size_t j = 0; j < order.size(); ++j) order[j] = j;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return cost(*jobs[a].strategy) < cost(*jobs[b].strategy); });
    std::atomic<size_t> nextJob{0}, done{0};
    std::atomic<uint64_t> framesPlayed{0};  // of every player, for the progress bar
    std::mutex problemMutex;
    std::string problem;
    std::mutex finishedMutex;
    std::condition_variable finished;
    int threadsFinished = 0;
    auto worker = [&] {
        for (size_t n; (n = nextJob.fetch_add(1)) < jobs.size();) {
            Job& job = jobs[order[n]];
            // Each player's saves are its own: they stay in its world (see Play).
            std::string why;
            if (!Play(job.run, *job.strategy, variants[static_cast<size_t>(job.run.variant)], assets, seconds,
                      framesPlayed, why)) {
                std::lock_guard lock(problemMutex);
                if (problem.empty()) problem = why;
            }
            done.fetch_add(1);
        }
        // The last player out wakes the progress loop, so the run ends when its players do.
        std::lock_guard lock(finishedMutex);
        ++threadsFinished;
        finished.notify_one();
    };
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(worker);
    // The progress bar, once the run has taken a second.
    bool drew = false;
    for (;;) {
        {
            std::unique_lock lock(finishedMutex);
            if (finished.wait_for(lock, std::chrono::milliseconds(100),
                                  [&] { return threadsFinished == threads; }))
                break;
        }
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const size_t finishedPlayers = done.load();
        if (!options.progress || elapsed < 1.0 || finishedPlayers >= jobs.size()) continue;
        // Played time, not finished players: players of one length all finish together.
        const double played = static_cast<double>(framesPlayed.load(std::memory_order_relaxed)) / 60.0;
        const double total = seconds * static_cast<double>(jobs.size());
        const double rate = played / 3600.0 / elapsed;
        const double left = played > 0 ? elapsed / played * std::max(0.0, total - played) : 0;
        const int width = 30;
        const int filled = std::min(width, static_cast<int>(width * played / total));
        err << "\r[" << std::string(static_cast<size_t>(filled), '#')
            << std::string(static_cast<size_t>(width - filled), '.') << "] " << finishedPlayers << "/"
            << jobs.size() << " players, " << std::fixed << std::setprecision(1) << rate
            << " player-hours/s, " << (played > 0 ? FormatDuration(left) : std::string("?")) << " left "
            << std::defaultfloat << std::flush;
        drew = true;
    }
    for (std::thread& t : pool) t.join();
    if (drew) err << "\r" << std::string(80, ' ') << "\r" << std::flush;
    if (!problem.empty()) {
        err << "munch: " << problem;
        if (problem.back() != '\n') err << "\n";
        return 1;
    }

    for (Job& job : jobs) result.runs.push_back(std::move(job.run));
    PrintTable(result, out);
    std::string why;
    if (!options.csvDir.empty() && !WriteCsv(result, options.csvDir, why)) {
        err << "munch: " << why << "\n";
        return 1;
    }
    if (!options.reportFile.empty() && !WriteReport(result, options.reportFile, why)) {
        err << "munch: " << why << "\n";
        return 1;
    }
    return 0;
}

// ---- The table ----

namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

// Nearest-rank percentile of sorted values (kNever for a player who never got there).
double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return kNever;
    size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
    return sorted[std::min(sorted.size(), std::max<size_t>(rank, 1)) - 1];
}

struct Group {
    int variant;
    double value;
    std::string strategy;
    std::vector<const PlayerRun*> runs;
};

std::vector<Group> Groups(const BalanceResult& r) {
    std::vector<Group> out;
    for (const PlayerRun& run : r.runs) {
        if (out.empty() || out.back().variant != run.variant || out.back().strategy != run.strategy)
            out.push_back({run.variant, run.value, run.strategy, {}});
        out.back().runs.push_back(&run);
    }
    return out;
}

std::vector<double> FoodTimes(const Group& g, const std::string& food) {
    std::vector<double> t;
    for (const PlayerRun* run : g.runs) {
        double first = kNever;
        for (const BalanceEvent& e : run->events)
            if (e.kind == "food" && e.name == food) {
                first = e.time;
                break;
            }
        t.push_back(first);
    }
    std::sort(t.begin(), t.end());
    return t;
}

std::vector<double> UpgradeTimes(const Group& g, const std::string& kind, int level) {
    std::vector<double> t;
    for (const PlayerRun* run : g.runs) {
        double first = kNever;
        for (const BalanceEvent& e : run->events)
            if (e.kind == "upgrade" && e.name == kind && e.level >= level) {
                first = e.time;
                break;
            }
        t.push_back(first);
    }
    std::sort(t.begin(), t.end());
    return t;
}

std::vector<double> PurchaseCounts(const Group& g, double until) {
    std::vector<double> n;
    for (const PlayerRun* run : g.runs) {
        int count = 0;
        for (const BalanceEvent& e : run->events) count += e.kind != "sale" && e.time <= until + 1e-9;
        n.push_back(count);
    }
    std::sort(n.begin(), n.end());
    return n;
}

std::string Time(double t) {
    return std::isinf(t) ? "-" : FormatDuration(t);
}

std::string Number(double v) {
    std::ostringstream o;
    o << v;
    return o.str();
}

}  // namespace

void PrintTable(const BalanceResult& r, std::ostream& out) {
    const double hour = std::min(60.0, r.minutes) * 60;
    const std::string hourName = r.minutes >= 60 ? "the first hour" : "the " + Number(r.minutes) + " min";
    std::vector<Group> groups = Groups(r);
    // A table read later, or beside another, says which values it was played with.
    if (!r.sets.empty()) {
        out << "with";
        for (const std::string& set : r.sets) out << " " << set;
        out << "\n";
    }
    for (const Group& g : groups) {
        out << g.strategy << ": " << g.runs.size() << " players, " << Number(r.minutes) << " min";
        if (!r.sweepPath.empty()) out << ", " << r.sweepPath << " = " << Number(g.value);
        out << "\n";
        out << "  " << std::left << std::setw(22) << "time to" << std::right << std::setw(9) << "median"
            << std::setw(9) << "p10" << std::setw(9) << "p90" << std::setw(9) << "players"
            << "\n";
        auto row = [&](const std::string& what, const std::vector<double>& t) {
            size_t reached = 0;
            for (double x : t) reached += !std::isinf(x);
            out << "  " << std::left << std::setw(22) << what << std::right << std::setw(9)
                << Time(Percentile(t, 50)) << std::setw(9) << Time(Percentile(t, 10)) << std::setw(9)
                << Time(Percentile(t, 90)) << std::setw(9)
                << (std::to_string(reached) + "/" + std::to_string(t.size())) << "\n";
        };
        for (size_t i = 1; i < r.foods.size(); ++i) row(r.foods[i], FoodTimes(g, r.foods[i]));
        for (const auto& [kind, top] : r.upgrades)
            row(kind + " top (" + std::to_string(top) + ")", UpgradeTimes(g, kind, top));
        auto counts = [&](const std::string& what, double until) {
            std::vector<double> n = PurchaseCounts(g, until);
            out << "  " << std::left << std::setw(22) << what << std::right << std::setw(9)
                << Number(Percentile(n, 50)) << std::setw(9) << Number(Percentile(n, 10)) << std::setw(9)
                << Number(Percentile(n, 90)) << "\n";
        };
        out << "  purchases\n";
        counts("in the first 10 min", std::min(600.0, r.minutes * 60));
        counts("in " + hourName, hour);
    }
    if (r.sweepPath.empty()) return;
    // One row per swept value and strategy: the median time to each food.
    out << "sweep of " << r.sweepPath << ": median time to each food\n";
    out << "  " << std::left << std::setw(10) << "value" << std::setw(10) << "strategy" << std::right;
    for (size_t i = 1; i < r.foods.size(); ++i) out << std::setw(9) << r.foods[i].substr(0, 8);
    out << "\n";
    for (const Group& g : groups) {
        out << "  " << std::left << std::setw(10) << Number(g.value) << std::setw(10) << g.strategy
            << std::right;
        for (size_t i = 1; i < r.foods.size(); ++i)
            out << std::setw(9) << Time(Percentile(FoodTimes(g, r.foods[i]), 50));
        out << "\n";
    }
}

}  // namespace app
