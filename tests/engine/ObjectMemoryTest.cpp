// Objects' memory is kept per thread and handed out again: what is made in reused memory starts
// as new, what referred to the old object still sees it gone, and objects may be made on one
// thread and destroyed on another, or outlive the thread that made them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "engine/World.h"

using namespace engine;

namespace {

// Designer values the constructor sets, and a size of its own: a block reused with stale contents
// or at the wrong size shows up in them.
template <size_t N>
class Payload : public Behaviour {
public:
    std::array<uint32_t, N> words;
    Payload() { words.fill(0x5eed0000u + N); }
    bool Fresh() const {
        for (uint32_t w : words)
            if (w != 0x5eed0000u + N) return false;
        return true;
    }
    void Scribble() { words.fill(0xdeadbeefu); }
};

// Small, mid-sized and larger than what is kept: every path of the allocator.
template <size_t N>
void ChurnOne(World& world, std::vector<Ref<Payload<N>>>& gone) {
    GameObject& o = world.CreateObject("churn");
    Payload<N>& p = o.AddComponent<Payload<N>>();
    EXPECT_TRUE(p.Fresh()) << N;
    p.Scribble();
    gone.emplace_back(&p);
    world.DestroyImmediate(o);
}

TEST(ObjectMemory, ReusedMemoryStartsFreshAndOldRefsStayNull) {
    World world;
    std::vector<Ref<Payload<2>>> small;
    std::vector<Ref<Payload<60>>> mid;
    std::vector<Ref<Payload<400>>> large;
    for (int round = 0; round < 200; ++round) {
        ChurnOne(world, small);
        ChurnOne(world, mid);
        ChurnOne(world, large);
        if (HasFailure()) return;
    }
    for (const auto& r : small) EXPECT_FALSE(r);
    for (const auto& r : mid) EXPECT_FALSE(r);
    for (const auto& r : large) EXPECT_FALSE(r);
    // Made while others die around it (a frame of pop-ups): each keeps its own values.
    std::vector<Payload<60>*> live;
    for (int i = 0; i < 100; ++i) {
        GameObject& o = world.CreateObject("live");
        live.push_back(&o.AddComponent<Payload<60>>());
        ChurnOne(world, mid);
    }
    for (const Payload<60>* p : live) EXPECT_TRUE(p->Fresh());
}

TEST(ObjectMemory, ObjectsMayDieOnAnotherThreadOrAfterTheirThreadEnded) {
    // Built on a thread that ends before the world goes away on this one.
    std::unique_ptr<World> world;
    std::vector<Payload<60>*> made;
    std::thread([&] {
        world = std::make_unique<World>();
        world->MakeCurrent();
        for (int i = 0; i < 300; ++i) made.push_back(&world->CreateObject("t").AddComponent<Payload<60>>());
        for (int i = 0; i < 300; i += 2) world->DestroyImmediate(made[static_cast<size_t>(i)]->gameObject());
    }).join();
    world->MakeCurrent();
    for (size_t i = 1; i < made.size(); i += 2) EXPECT_TRUE(made[i]->Fresh());
    world.reset();  // the rest die here, into this thread's keeping

    // Several threads churning at once, each then made and freed on the others' memory.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            World own;
            own.MakeCurrent();
            std::vector<Ref<Payload<2>>> small;
            std::vector<Ref<Payload<60>>> mid;
            for (int i = 0; i < 2000; ++i) {
                ChurnOne(own, small);
                ChurnOne(own, mid);
            }
        });
    for (std::thread& t : threads) t.join();
}

}  // namespace
