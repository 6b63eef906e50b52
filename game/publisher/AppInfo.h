#pragma once
// The app's name, store identifiers and the links to its store and social pages. Before the first
// frame each link prefix gets its identifier appended; reading earlier gives the prefixes only.
#include <string>

#include "game/flow/PersistentSingleton.h"

namespace ZPEngine::Scripts::Services {

class AppInfo : public Tools::PersistentSingleton<AppInfo> {
public:
    std::string AppName = "[YOUR_APP_NAME]";
    std::string AppStoreId = "[YOUR_APPSTORE_ID]";
    std::string PlayStoreBundleId = "[YOUR_BUNDLE_ID]";
    // Public endpoints of the stores and networks; a scene may point them elsewhere.
    std::string AppStoreBaseLink = "itms-apps://itunes.apple.com/app/id";
    std::string PlayStoreBaseLink = "market://details?id=";
    std::string AppstoreShareLink = "https://apps.apple.com/app/id";
    std::string PlaystoreShareLink = "https://play.google.com/store/apps/details?id=";
    std::string AppstoreHomepage = "[YOUR_APPSTORE_PUBLISHER_LINK]";
    std::string PlaystoreHomepage = "[YOUR_GOOGLEPLAY_PUBLISHER_NAME]";
    std::string SocialPageId = "[YOUR_SOCIAL_PAGE_ID]";
    std::string TwitterName = "[YOUR_TWITTER_PAGE_NAME]";
    std::string SupportEmail = "[YOUR_SUPPORT_EMAIL]";
    std::string SocialPageBaseLink = "https://www.facebook.com/";
    std::string TwitterBaseLink = "https://twitter.com/";

    void Fields(engine::FieldVisitor& v) override {
        v("AppName", AppName);
        v("AppStoreId", AppStoreId);
        v("PlayStoreBundleId", PlayStoreBundleId);
        v("AppStoreBaseLink", AppStoreBaseLink);
        v("PlayStoreBaseLink", PlayStoreBaseLink);
        v("AppstoreShareLink", AppstoreShareLink);
        v("PlaystoreShareLink", PlaystoreShareLink);
        v("AppstoreHomepage", AppstoreHomepage);
        v("PlaystoreHomepage", PlaystoreHomepage);
        v("SocialPageId", SocialPageId);
        v("TwitterName", TwitterName);
        v("SupportEmail", SupportEmail);
        v("SocialPageBaseLink", SocialPageBaseLink);
        v("TwitterBaseLink", TwitterBaseLink);
    }

    void OnFirstFrame() override {
        AppStoreBaseLink += AppStoreId;
        PlayStoreBaseLink += PlayStoreBundleId;
        AppstoreShareLink += AppStoreId;
        PlaystoreShareLink += PlayStoreBundleId;
        SocialPageBaseLink += SocialPageId;
        TwitterBaseLink += TwitterName;
    }
};

}  // namespace ZPEngine::Scripts::Services
