/*
 * Sees to it that the world has one object that starts the ad and social SDKs. InitializeOnLoad
 * creates the object when no active one bears its name, OnCreate claims the shared instance or
 * destroys a duplicate, and OnFirstFrame then starts the SDKs for the claimed instance. Both SDKs
 * report back later through callbacks, which log the result.
 */
#include "game/publisher/Harbeck.h"

#include <functional>
#include <optional>
#include <string>

#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/World.h"
#include "game/publisher/PublisherSettings.h"
#include "game/publisher/Sdks.h"

namespace Harbeck {

namespace {

const engine::AfterFirstSceneLoad initializeOnLoad(&Harbeck::InitializeOnLoad);

// One handler object for the ad SDK's "initialised" event, made once and reused.
const std::function<void()>& AdsInitializedHandler() {
    static const std::function<void()> handler = [] {
        engine::Log::Info("[Harbeck] " + Sdks::Ads().Name() + " initialized");
    };
    return handler;
}

}  // namespace

namespace {
// Searches depth first. An inactive object ends the search of its branch, since nothing below it
// can be active in the hierarchy either.
bool HasActiveObjectNamed(const engine::Transform& t, const std::string& name) {
    if (!t.gameObject().activeInHierarchy()) return false;
    if (t.gameObject().name() == name) return true;
    for (const engine::Transform* child : t.Children())
        if (HasActiveObjectNamed(*child, name)) return true;
    return false;
}
}  // namespace

void Harbeck::InitializeOnLoad() {
    engine::World& world = engine::World::Current();
    // The match is by name alone, and an inactive object does not count, so a new one is then made
    // beside it.
    for (engine::GameObject* root : world.Roots())
        if (HasActiveObjectNamed(root->transform(), ObjectName)) return;
    world.CreateObject(ObjectName).AddComponent<Harbeck>();
}

void Harbeck::OnCreate() {
    if (_instance) {
        engine::Log::Warning("Instance of Harbeck already exists!");
        // Deferred rather than immediate: this object's own creation step is still running. The
        // check before the first frame keeps the duplicate from starting anything meanwhile.
        world().Destroy(gameObject());
        return;
    }
    _instance = this;
    world().DontDestroyOnLoad(gameObject());
}

void Harbeck::OnFirstFrame() {
    if (_instance.get() != this) return;
    // A missing or malformed key skips the ad SDK alone; the social SDK below is still started.
    std::optional<std::string> key = PublisherSettings::AdSdkKey();
    if (!key) {
        engine::Log::Warning(std::string("[Harbeck] No ad SDK key is set (") +
                             PublisherSettings::KeyVariable + " or \"" + PublisherSettings::KeyField +
                             "\" in " + PublisherSettings::SettingsFilePath() +
                             "); the ad SDK is not started.");
    } else if (!PublisherSettings::IsWellFormedKey(*key)) {
        engine::Log::Warning(
            "[Harbeck] The ad SDK key is not 86 letters, digits, '-' or '_'; the ad SDK is not started.");
    } else {
        AdMediationSdk& ads = Sdks::Ads();
        ads.SetSdkKey(*key);
        ads.InitializeSdk({});
        // Subscribed after the request: the start completes in a later frame.
        ads.SubscribeInitialized(AdsInitializedHandler());
    }
    if (_alsoInitializeSocialSdk) {
        SocialSdk& social = Sdks::Social();
        // ActivateApp is called on both paths: at once when the SDK is already running, otherwise
        // from OnSocialSdkInitialized once Init has reported back.
        if (social.IsInitialized())
            social.ActivateApp();
        else
            InitSocialSdk();
    }
}

void Harbeck::InitSocialSdk() {
    // The callback may run after this object is gone, so it holds a Ref and checks it instead of
    // capturing `this`; with the object destroyed it does nothing.
    engine::Ref<Harbeck> self(this);
    Sdks::Social().Init([self] {
        if (Harbeck* h = self.get()) h->OnSocialSdkInitialized();
    });
}

void Harbeck::OnSocialSdkInitialized() {
    SocialSdk& social = Sdks::Social();
    social.ActivateApp();
    engine::Log::Info("[Harbeck] " + social.Name() + " SDK initialized");
}

MUNCH_REGISTER(Harbeck);

}  // namespace Harbeck
