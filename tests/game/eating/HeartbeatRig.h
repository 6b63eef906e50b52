#pragma once
// Small scenes for the heartbeat tests (camera, lips, pop-ups, money zone): written as scene text
// so templates and references behave as in the game, loaded into a fresh world in a temporary data
// folder, and stepped at 60 frames per second.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/GameObject.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "support/SceneLookup.h"
#include "support/TempDir.h"

namespace rig {

using nlohmann::json;

inline constexpr float kFrame = 1.0f / 60.0f;

inline json Obj(const std::string& name, json components = json::array(), json children = json::array()) {
    json o = {{"name", name}};
    // A list of one written {x} is the one element under clang and a list under GCC (the two read
    // brace initialisation of a single json differently): either way it is a list here.
    if (components.is_object()) components = json::array({std::move(components)});
    if (children.is_object()) children = json::array({std::move(children)});
    if (!components.empty()) o["components"] = std::move(components);
    if (!children.empty()) o["children"] = std::move(children);
    return o;
}
inline json Comp(const std::string& type, json fields = json::object()) {
    json c = {{"type", type}};
    if (!fields.empty()) c["fields"] = std::move(fields);
    return c;
}
inline json At(json o, float x, float y, float z) {
    o["position"] = {x, y, z};
    return o;
}
inline json Off(json o) {
    o["active"] = false;
    return o;
}

struct Rig {
    testsupport::TempDataFolder data;
    std::unique_ptr<engine::World> world;

    void Load(const json& scene) {
        world.reset();
        world = std::make_unique<engine::World>();
        world->MakeCurrent();
        world->LoadSceneFromText(scene.dump(), "heartbeat-rig");
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->Step(kFrame);
    }
    engine::GameObject& Find(const std::string& path) const { return testsupport::FindObject(*world, path); }
    template <class T>
    T& Get(const std::string& path) const {
        return testsupport::FindComponent<T>(*world, path);
    }
    size_t LiveTweens() const { return engine::Tweens::Of(*world).ActiveCount(); }
};

}  // namespace rig
