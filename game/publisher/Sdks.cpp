/*
 * Supplies the offline ad and social SDKs and the per-thread slots that hold the SDKs in use. An
 * offline start does not finish inside the call: it queues two callbacks with a world system,
 * which runs the first in a later frame and the second when the world is destroyed. The callbacks
 * share their state with the SDK object through shared pointers, so they stay valid when the slot
 * is given another SDK in the meantime. A generation number ties each queued completion to the
 * start that made it.
 */
#include "game/publisher/Sdks.h"

#include <map>
#include <utility>

#include "engine/World.h"

namespace Harbeck {

namespace {

// Runs callbacks in a later frame of one world, and tells its owner when that world goes away.
class Deferred final : public engine::WorldSystem {
public:
    // Finds or creates the one Deferred of the current world and queues both callbacks there. Each
    // call adds an onWorldGone entry, which is kept until the world is destroyed even if its
    // completion has already run.
    static void Schedule(std::function<void()> callback, std::function<void()> onWorldGone) {
        engine::World& world = engine::World::Current();
        auto& table = Table();
        auto it = table.find(&world);
        if (it == table.end()) {
            auto* made = new Deferred();  // deletes itself when its world goes away
            world.AddSystem(made);
            it = table.emplace(&world, made).first;
        }
        it->second->pending_.push_back({std::move(callback), world.FrameCount()});
        it->second->onWorldGone_.push_back(std::move(onWorldGone));
    }

    void AfterRoutines(engine::World& world) override {
        // A callback may schedule more; those wait for their own later frame.
        std::vector<Pending> due;
        for (auto it = pending_.begin(); it != pending_.end();) {
            // Strictly greater: a callback queued in frame 7 runs in frame 8 at the earliest.
            if (world.FrameCount() > it->frame) {
                due.push_back(std::move(*it));
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
        // Runs in scheduling order, and only after the loop over pending_ has ended, since a
        // push_back made by a callback could invalidate its iterators.
        for (auto& p : due) p.callback();
    }

    void WorldDestroyed(engine::World& world) override {
        // The entry goes first, so a later world at the same address cannot find this deleted
        // object. Completions still pending are dropped without running.
        Table().erase(&world);
        for (auto& gone : onWorldGone_) gone();
        delete this;
    }

private:
    struct Pending {
        std::function<void()> callback;
        uint64_t frame;
    };
    static std::map<engine::World*, Deferred*>& Table() {
        thread_local std::map<engine::World*, Deferred*> table;
        return table;
    }
    std::vector<Pending> pending_;
    std::vector<std::function<void()>> onWorldGone_;
};

// Shared by both offline SDKs: a start is one generation, so a world that went away mid-start
// cannot complete a start made in the next one.
struct OfflineState {
    bool initialized = false;
    bool starting = false;
    unsigned generation = 0;
    void Forget() {
        initialized = false;
        starting = false;
        // Raising the number cancels a queued completion: one that captured 0 finds 1 and returns.
        ++generation;
    }
};

class OfflineAds final : public AdMediationSdk {
public:
    std::string Name() const override { return "OfflineAdMediation"; }
    void SetSdkKey(const std::string& key) override { hasKey_ = !key.empty(); }
    void InitializeSdk(const std::vector<std::string>&) override {
        if (state_->initialized || state_->starting) return;
        state_->starting = true;
        unsigned generation = state_->generation;
        std::shared_ptr<OfflineState> state = state_;
        std::shared_ptr<std::vector<std::function<void()>>> handlers = handlers_;
        Deferred::Schedule(
            [state, handlers, generation] {
                if (state->generation != generation) return;
                state->starting = false;
                state->initialized = true;
                // The handlers run from a copy, because one that subscribes another would grow the
                // vector under the loop. The newcomer does not run in this round.
                auto copy = *handlers;
                for (auto& h : copy) h();
            },
            [state, handlers] {
                state->Forget();
                handlers->clear();
            });
    }
    // A handler added after the start has completed is stored but not called for that start.
    void SubscribeInitialized(std::function<void()> handler) override {
        handlers_->push_back(std::move(handler));
    }
    bool IsInitialized() const override { return state_->initialized; }

private:
    bool hasKey_ = false;
    std::shared_ptr<OfflineState> state_ = std::make_shared<OfflineState>();
    std::shared_ptr<std::vector<std::function<void()>>> handlers_ =
        std::make_shared<std::vector<std::function<void()>>>();
};

class OfflineSocial final : public SocialSdk {
public:
    std::string Name() const override { return "OfflineSocial"; }
    bool IsInitialized() const override { return state_->initialized; }
    void Init(std::function<void()> onInitialized) override {
        // Only a start in progress is refused, and the callback of that refused call is not kept.
        // A call after completion starts again.
        if (state_->starting) return;
        state_->starting = true;
        unsigned generation = state_->generation;
        std::shared_ptr<OfflineState> state = state_;
        std::shared_ptr<int> activations = activations_;
        Deferred::Schedule(
            [state, generation, done = std::move(onInitialized)] {
                if (state->generation != generation) return;
                state->starting = false;
                state->initialized = true;
                // An empty function is allowed here; calling it unchecked would throw.
                if (done) done();
            },
            [state, activations] {
                state->Forget();
                *activations = 0;
            });
    }
    void ActivateApp() override { ++*activations_; }
    int ActivationCount() const override { return *activations_; }

private:
    std::shared_ptr<OfflineState> state_ = std::make_shared<OfflineState>();
    std::shared_ptr<int> activations_ = std::make_shared<int>(0);
};

std::unique_ptr<AdMediationSdk>& AdsSlot() {
    // Per thread: each world (one per thread) talks to its own services.
    thread_local std::unique_ptr<AdMediationSdk> sdk = std::make_unique<OfflineAds>();
    return sdk;
}
std::unique_ptr<SocialSdk>& SocialSlot() {
    thread_local std::unique_ptr<SocialSdk> sdk = std::make_unique<OfflineSocial>();
    return sdk;
}

}  // namespace

AdMediationSdk& Sdks::Ads() {
    return *AdsSlot();
}
SocialSdk& Sdks::Social() {
    return *SocialSlot();
}
// Replaces the SDK of the calling thread only and destroys the former one, so a reference obtained
// earlier from Ads() must not be used afterwards.
void Sdks::InstallAds(std::unique_ptr<AdMediationSdk> sdk) {
    AdsSlot() = std::move(sdk);
}
void Sdks::InstallSocial(std::unique_ptr<SocialSdk> sdk) {
    SocialSlot() = std::move(sdk);
}
void Sdks::UseOffline() {
    // New objects bring their own state, so callbacks queued by the old offline SDKs touch only
    // the old state.
    AdsSlot() = std::make_unique<OfflineAds>();
    SocialSlot() = std::make_unique<OfflineSocial>();
}

}  // namespace Harbeck
