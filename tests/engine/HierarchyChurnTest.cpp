// Objects coming and going by the dozen under one parent (pop-ups under the money zone): the order
// of what stays must be exactly the order it had, whoever reads it and however it left.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/EnabledList.h"
#include "engine/Random.h"
#include "engine/Render.h"
#include "engine/World.h"

using namespace engine;

namespace {

// The engine's own generator, started alike every run: the same churn every time. A draw below `n`.
struct Churn {
    Random::Generator generator;
    explicit Churn(uint64_t start) : generator(start) {}
    uint32_t Next(uint32_t below) {
        return static_cast<uint32_t>(generator.Range(0, static_cast<int>(below)));
    }
};

void ExpectChildren(const Transform& parent, const std::vector<Transform*>& expected,
                    const std::string& when) {
    ASSERT_EQ(parent.ChildCount(), static_cast<int>(expected.size())) << when;
    EXPECT_EQ(parent.Children(), expected) << when;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(parent.GetChild(static_cast<int>(i)), expected[i]) << when;
        EXPECT_EQ(expected[i]->SiblingIndex(), static_cast<int>(i)) << when;
        EXPECT_EQ(parent.Find(expected[i]->gameObject().name()), expected[i]) << when;
    }
}

}  // namespace

TEST(HierarchyChurn, ChildrenKeepTheirOrderWhateverWayTheyLeave) {
    enum class Leave { EndOfFrame, AtOnce, Reparented };
    struct Case {
        const char* name;
        Leave leave;
        uint64_t start;  // of the churn
    };
    const Case cases[] = {
        {"destroyed at the end of the frame", Leave::EndOfFrame, 1},
        {"destroyed at once", Leave::AtOnce, 2},
        {"moved to another parent", Leave::Reparented, 3},
    };
    for (const Case& c : cases) {
        World world;
        GameObject& zone = world.CreateObject("zone");
        GameObject& elsewhere = world.CreateObject("elsewhere");
        GameObject& popup = world.CreateObject("popup");
        world.CreateObject("label", &popup.transform());
        world.SetObjectActive(popup, false);
        std::vector<Transform*> model, moved;
        Churn random{c.start};
        int made = 0;
        for (int round = 0; round < 40; ++round) {
            // Joiners: plain objects and copies with a child of their own, as the game makes them.
            const uint32_t joining = random.Next(60);
            for (uint32_t j = 0; j < joining; ++j) {
                const std::string name = std::to_string(made++);
                GameObject& o = j % 3 == 0 ? world.Instantiate(popup, &zone.transform())
                                           : world.CreateObject(name, &zone.transform());
                o.SetName(name);
                model.push_back(&o.transform());
            }
            // Leavers: the oldest most of the time, some from anywhere, with no read in between.
            std::vector<Transform*> leaving;
            const uint32_t count = model.empty() ? 0 : random.Next(static_cast<uint32_t>(model.size()) + 1);
            for (uint32_t k = 0; k < count && !model.empty(); ++k) {
                size_t at = random.Next(4) == 0 ? random.Next(static_cast<uint32_t>(model.size())) : 0;
                leaving.push_back(model[at]);
                model.erase(model.begin() + static_cast<long>(at));
            }
            for (Transform* t : leaving) {
                if (c.leave == Leave::EndOfFrame) world.Destroy(t->gameObject());
                if (c.leave == Leave::AtOnce) world.DestroyImmediate(t->gameObject());
                if (c.leave == Leave::Reparented) {
                    t->SetParent(&elsewhere.transform());
                    moved.push_back(t);
                }
            }
            world.Step(1.0f / 60.0f);
            if (round % 3 == 0) continue;  // several rounds of churn before the next read
            ExpectChildren(zone.transform(), model, std::string(c.name) + ", round " + std::to_string(round));
            if (c.leave == Leave::Reparented)
                ExpectChildren(elsewhere.transform(), moved, std::string(c.name) + ", the new parent");
        }
        // The zone itself goes with whatever is left under it, holes or not.
        world.DestroyImmediate(zone);
        EXPECT_EQ(world.Find("zone"), nullptr) << c.name;
        EXPECT_EQ(world.Roots().size(), 2u) << c.name << ": the other parent and the template stay";
    }
}

TEST(HierarchyChurn, EnabledListsKeepCreationOrderAsMembersComeAndGo) {
    World world;
    std::vector<Renderer*> model;
    Churn random{7};
    int made = 0;
    for (int round = 0; round < 40; ++round) {
        const uint32_t joining = random.Next(50);
        for (uint32_t j = 0; j < joining; ++j)
            model.push_back(&world.CreateObject(std::to_string(made++)).AddComponent<MeshRenderer>());
        const uint32_t count = model.empty() ? 0 : random.Next(static_cast<uint32_t>(model.size()) + 1);
        for (uint32_t k = 0; k < count && !model.empty(); ++k) {
            // From the front, the back and the middle, by destruction and by switching off.
            const uint32_t where = random.Next(3);
            size_t at = where == 0   ? 0
                        : where == 1 ? model.size() - 1
                                     : random.Next(static_cast<uint32_t>(model.size()));
            Renderer* r = model[at];
            model.erase(model.begin() + static_cast<long>(at));
            if (k % 2 == 0)
                world.Destroy(r->gameObject());
            else
                r->SetEnabled(false);
        }
        world.Step(1.0f / 60.0f);
        if (round % 4 == 1) continue;  // unread for a while: the list closes up on its own
        const auto& items = EnabledList<Renderer>::Of(world);
        EXPECT_EQ(std::vector<Renderer*>(items.begin(), items.end()), model) << "round " << round;
    }
}
