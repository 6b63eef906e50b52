/*
 * Builds the JSON text of a scene from an Options value. Small helpers return json pieces for
 * objects, components and buttons, and Scene nests them into a list of root objects and a list of
 * templates. Pieces refer to one another by path strings such as Hud/Money, or $Entry for a
 * template, so renaming an object means changing the paths that name it here and in the tests.
 * FeedingWorld::Restart gives the text to a new world, so the same Options lead to the same scene
 * after a restart.
 */
#include "FeedingFixture.h"

MUNCH_REGISTER_DERIVED(ProbeEnhancement, Enhancement);

namespace feeding {

namespace {

// Keys are written just when they carry something. An argument given as {} arrives as null json,
// which counts as empty like an empty array, so Obj("A", {}, {}, false) yields a name and active
// false and nothing else.
json Obj(const std::string& name, json components = json::array(), json children = json::array(),
         bool active = true) {
    json o = {{"name", name}};
    if (!active) o["active"] = false;
    // A list of one written {x} is the one element under clang and a list under GCC (the two read
    // brace initialisation of a single json differently): either way it is a list here.
    if (components.is_object()) components = json::array({std::move(components)});
    if (children.is_object()) children = json::array({std::move(children)});
    if (!components.empty()) o["components"] = std::move(components);
    if (!children.empty()) o["children"] = std::move(children);
    return o;
}
json Comp(const std::string& type, json fields = json::object()) {
    json c = {{"type", type}};
    if (!fields.empty()) c["fields"] = std::move(fields);
    return c;
}
json Label() {
    return Comp("TextLabel");
}
// The button makes one call. A null boolArg means the operation takes no argument, as with Sell;
// false is a real value and is still written, so the click view passes an explicit false to
// Purchase.
json Click(const std::string& target, const std::string& component, const std::string& op,
           const json& boolArg = nullptr) {
    json b = {{"target", target}, {"component", component}, {"operation", op}};
    if (!boolArg.is_null()) {
        b["argument"] = "Bool";
        b["bool"] = boolArg;
    }
    return Comp("Button", {{"onClick", json::array({b})}});
}

// A view of one food: name, price, picture, buy and activate buttons (hidden at first).
json View(const std::string& name, const std::string& path, bool quick) {
    // The path has to be where the caller places the view, since the references are full paths:
    // Hud/Quick gives Hud/Quick/Name, and the template's $Entry gives $Entry/Name.
    json fields = {{"_nameText", path + "/Name"},
                   {"_priceText", path + "/Price"},
                   {"_itemImage", path + "/Picture"},
                   {"_buyButton", path + "/Buy"},
                   {"_activateButton", path + "/Activate"}};
    return Obj(name, {Comp("RectTransform"), Comp("ShopItemUi", fields)},
               {Obj("Name", {Label()}), Obj("Price", {Label()}), Obj("Picture", {Comp("Image")}),
                Obj("Buy", {Click(path, "ShopItemUi", "Purchase", quick)}, {}, false),
                Obj("Activate", {Click(path, "ShopItemUi", "Activate")}, {}, false)});
}

}  // namespace

std::string Scene(const Options& o) {
    json foods = json::array(), tableFoods = json::array(), tableRefs = json::array(), right = json::array(),
         left = json::array();
    for (const Food& f : o.foods) {
        foods.push_back({{"Id", f.id},
                         {"Name", "Food " + f.id},
                         {"Price", f.price},
                         {"MultiplyValue", f.multiplier},
                         {"Sprite", {{"name", "Sprite" + f.id}}},
                         {"Order", f.order}});
        // One loop fills the shop list, the table and both hands, so position i means the same
        // food in all four. The objects start inactive.
        tableFoods.push_back(Obj(f.id, {}, {}, false));
        tableRefs.push_back("Table/" + f.id);
        right.push_back(Obj(f.id, {}, {}, false));
        left.push_back(Obj(f.id, {}, {}, false));
    }
    // Starting from arrays keeps AllEnhancements as [] when there are no upgrades; a default json
    // would be written as null.
    json probes = json::array(), probeRefs = json::array();
    for (size_t i = 0; i < o.upgrades.size(); ++i) {
        std::string name = "P" + std::to_string(i);
        // Level is the field the probe adds; its OnCreate copies it into _upgradeLevel, so a probe
        // can start at its top level.
        probes.push_back(Obj(name, {Comp("ProbeEnhancement", {{"Price", o.upgrades[i].price},
                                                              {"_maxLevel", o.upgrades[i].maxLevel},
                                                              {"Level", o.upgrades[i].level},
                                                              {"_priceMultiplier", 2}})}));
        probeRefs.push_back("Upgrades/" + name);
    }
    json hub = {
        {"EnhancementsController", "Ledger"}, {"MergeableController", "Pace"}, {"ShopController", "Shop"}};
    // Without the eater there is no Character object, so the hub must not name one; the same flag
    // guards both places.
    if (o.withPlayer) hub["Player"] = "Character";

    json objects = json::array();
    // Managers goes first so that the progress holder stands ahead of the Ledger, the order
    // FeedingSceneTest also requires of Feeding.json.
    objects.push_back(Obj("Managers", {Comp("DataManager"), Comp("LevelManager", hub)}));
    objects.push_back(
        Obj("Hud", {},
            {Obj("Money", {Label()}), Obj("Weight", {Label()}),
             Obj("Badge", {Comp("Image")}, {Obj("Count", {Label()})}, false), Obj("Bar", {Comp("Image")}),
             Obj("Shop", {Comp("RectTransform", {{"sizeDelta", {900, 100}}}), Comp("Image")},
                 {Obj("Grid", {Comp("RectTransform")})}),
             View("Quick", "Hud/Quick", true), View("Click", "Hud/Click", false),
             Obj("Tap", {Click("Pace", "MergeableController", "Clicking")}),
             Obj("Sell", {Click("Ledger", "EnhancementsController", "Sell")})}));
    objects.push_back(Obj("Upgrades", {}, probes));
    objects.push_back(Obj("Table", {Comp("Table", {{"_foods", tableRefs}})}, tableFoods));
    // Two objects are called Shop: this root one carries the controller and is what the hub's path
    // means, while Hud/Shop is the panel.
    objects.push_back(Obj("Shop", {Comp("ShopController", {{"_groupLayout", "Hud/Shop/Grid"},
                                                           {"_shopItemTemplate", "$Entry"},
                                                           {"_shopItems", foods},
                                                           {"_panel", "Hud/Shop"},
                                                           {"_quickShop", "Hud/Quick"},
                                                           {"_clickButton", "Hud/Click"},
                                                           {"_table", "Table"},
                                                           {"LockedSprite", {{"name", "Locked"}}}})}));
    objects.push_back(
        Obj("Ledger", {Comp("EnhancementsController", {{"_moneyText", "Hud/Money"},
                                                       {"_weightText", "Hud/Weight"},
                                                       {"AllEnhancements", probeRefs},
                                                       {"_notificationImage", "Hud/Badge"},
                                                       {"_notificationText", "Hud/Badge/Count"}})}));
    objects.push_back(
        Obj("Pace", {Comp("MergeableController", {{"Mergeable", "$Ball"}, {"_filledImage", "Hud/Bar"}})}));
    // The animator and the renderer sit on the same object as the Player, so those fields point
    // back to Character.
    if (o.withPlayer)
        objects.push_back(Obj("Character",
                              {Comp("Player", {{"_playerAnimatorController", "Character"},
                                               {"_skinnedMeshRenderer", "Character"},
                                               {"_rightHandFoods", "Character/Right"},
                                               {"_leftHandFoods", "Character/Left"},
                                               {"_blendShapeMultiplier", 7},
                                               {"_scaleMultiplier", 0.1},
                                               {"_foodActivateTime", 0.5},
                                               {"_foodInvisibleTime", 1}}),
                               Comp("Animator"), Comp("SkinnedMeshRenderer", {{"BlendShapeCount", 2}})},
                              {Obj("Right", {}, right), Obj("Left", {}, left)}));
    json templates =
        json::array({Obj("Ball", {Comp("MeshRenderer"), Comp("Ball", {{"_speed", 1}, {"_distance", 1}})}),
                     View("Entry", "$Entry", false)});
    // Obj has no parameter for a layer, so it is set afterwards by index: the ball has to stay the
    // first template.
    templates[0]["layer"] = "Mergeable";
    return json{{"objects", objects}, {"templates", templates}}.dump();
}

}  // namespace feeding
