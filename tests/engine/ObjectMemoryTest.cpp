// Objects and components take their memory back from what earlier ones of their size left: no two
// live ones ever share it, whichever thread made or freed them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Physics.h"
#include "engine/World.h"

using namespace engine;

namespace {

std::string Name(size_t i) {
    std::string name = std::to_string(i);
    name.insert(name.begin(), 'o');
    return name;
}

// Objects of three sizes, each holding its own number in a field.
void Make(World& world, int n, std::vector<GameObject*>& out) {
    for (int i = 0; i < n; ++i) {
        GameObject& o = world.CreateObject(Name(out.size()));
        const float mark = static_cast<float>(out.size());
        if (i % 3 == 0) o.AddComponent<SphereCollider>().radius = mark;
        if (i % 3 == 1) o.AddComponent<BoxCollider>().size = {mark, mark, mark};
        out.push_back(&o);
    }
}

void ExpectIntact(const std::vector<GameObject*>& objects) {
    for (size_t i = 0; i < objects.size(); ++i) {
        const GameObject* o = objects[i];
        if (!o) continue;
        ASSERT_EQ(o->name(), Name(i));
        const float mark = static_cast<float>(i);
        if (auto* s = o->GetComponent<SphereCollider>()) {
            EXPECT_EQ(s->radius, mark) << o->name();
        }
        if (auto* b = o->GetComponent<BoxCollider>()) {
            EXPECT_EQ(b->size.x, mark) << o->name();
        }
    }
}

}  // namespace

TEST(ObjectMemory, FreedObjectsAreReusedWithoutTwoLiveOnesSharingMemory) {
    World world;
    std::vector<GameObject*> objects;
    Make(world, 300, objects);
    for (int round = 0; round < 4; ++round) {
        // Every other one goes, then as many come: the newcomers take the freed memory.
        for (size_t i = round % 2; i < objects.size(); i += 2)
            if (objects[i]) {
                world.DestroyImmediate(*objects[i]);
                objects[i] = nullptr;
            }
        Make(world, 150, objects);
        ExpectIntact(objects);
    }
}

TEST(ObjectMemory, MadeOnAThreadThatHasEndedAndFreedOnAnother) {
    std::unique_ptr<World> world;
    std::vector<GameObject*> objects;
    std::thread maker([&] {
        world = std::make_unique<World>();
        Make(*world, 200, objects);
        // Some go on the maker's thread, so it has memory on its lists when it ends.
        for (size_t i = 0; i < objects.size(); i += 4) {
            world->DestroyImmediate(*objects[i]);
            objects[i] = nullptr;
        }
    });
    maker.join();
    ExpectIntact(objects);
    Make(*world, 100, objects);
    ExpectIntact(objects);
    world.reset();  // everything left goes on this thread
    World again;
    std::vector<GameObject*> more;
    Make(again, 300, more);
    ExpectIntact(more);
}
