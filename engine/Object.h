#pragma once
// Base of everything that lives in a world (scene objects and components), and the weak
// reference that tests false once its target is destroyed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace engine {

class Object;

// Shared between an object and every Ref to it; the object clears `target` when it is destroyed.
struct ObjectLife {
    Object* target;
};

class Object {
public:
    Object() = default;
    virtual ~Object() {
        if (life_) life_->target = nullptr;
    }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Objects and components come and go by the hundred a second (a pop-up at every credit), in
    // sizes the general allocator keeps in its slowest bins: a freed one is kept on a list of its
    // size on the freeing thread, and the next object of that size takes it back.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    // Unique per process, never reused; handy for logs and stable ordering.
    uint64_t InstanceId() const { return id_; }
    // Made when first asked for (the first Ref): most components of a pop-up are never referred to,
    // and an allocation each would cost more than the rest of making them. An object's world owns
    // it on one thread, so the first ask needs no lock. Asked after destruction, it is already null.
    const std::shared_ptr<ObjectLife>& Life() const {
        if (!life_)
            life_ =
                std::make_shared<ObjectLife>(ObjectLife{lifeEnded_ ? nullptr : const_cast<Object*>(this)});
        return life_;
    }

protected:
    // Called by the world when destruction completes: every Ref turns null from here on.
    void MarkDestroyed() {
        lifeEnded_ = true;
        if (life_) life_->target = nullptr;
    }
    friend class World;
    friend class GameObject;

private:
    static uint64_t NextId();
    mutable std::shared_ptr<ObjectLife> life_;
    uint64_t id_ = NextId();
    bool lifeEnded_ = false;  // MarkDestroyed ran
};

// Weak handle to an Object (or a subclass). `if (ref)` is false for an empty ref and once the
// target is destroyed; get() then yields nullptr.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : ptr_(target) {
        if (target) life_ = static_cast<const Object*>(target)->Life();
    }
    Ref(T& target) : Ref(&target) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const { return life_ && life_->target ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() {
        life_.reset();
        ptr_ = nullptr;
    }
    // For passes over many refs that ask for their memory ahead (__builtin_prefetch): where the
    // liveness test and the target live, read without testing anything.
    const void* LifeAddress() const { return life_.get(); }
    const void* TargetAddress() const { return ptr_; }

    // Equality as the null test sees it: two destroyed refs are equal to null and to each other.
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    std::shared_ptr<ObjectLife> life_;
    T* ptr_ = nullptr;
};

// The null test for raw pointers that may dangle is impossible; use Ref. For live pointers:
template <class T>
bool IsAlive(const Ref<T>& r) {
    return static_cast<bool>(r);
}

}  // namespace engine
