#pragma once
// The outside services the publisher bootstrap starts: an ad-mediation SDK and a social-network
// SDK. Nothing in the game waits for them or reads their results; only their start is logged.
//
// The offline implementations stand in where no real SDK exists (every build so far): they accept
// the same calls, complete their start in a later frame of the world they were started in, and
// forget everything when that world goes away (one world is one run of the application).
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Harbeck {

class AdMediationSdk {
public:
    virtual ~AdMediationSdk() = default;
    virtual std::string Name() const = 0;
    // The account key, passed on unchanged; implementations never write it anywhere.
    virtual void SetSdkKey(const std::string& key) = 0;
    // Starts the SDK for these ad units (none: the SDK's own choice).
    virtual void InitializeSdk(const std::vector<std::string>& adUnitIds) = 0;
    // The "initialised" event: every subscribed handler runs once the start has completed. A
    // handler subscribed twice runs twice.
    virtual void SubscribeInitialized(std::function<void()> handler) = 0;
    virtual bool IsInitialized() const = 0;
};

class SocialSdk {
public:
    virtual ~SocialSdk() = default;
    virtual std::string Name() const = 0;
    virtual bool IsInitialized() const = 0;
    // Starts the SDK; `onInitialized` runs once the start has completed.
    virtual void Init(std::function<void()> onInitialized) = 0;
    // Reports that the app was opened.
    virtual void ActivateApp() = 0;
    virtual int ActivationCount() const = 0;
};

namespace Sdks {
// The SDKs in use: the offline ones unless a platform installed its own.
AdMediationSdk& Ads();
SocialSdk& Social();
void InstallAds(std::unique_ptr<AdMediationSdk> sdk);
void InstallSocial(std::unique_ptr<SocialSdk> sdk);
// Back to fresh offline SDKs (tests).
void UseOffline();
}  // namespace Sdks

}  // namespace Harbeck
