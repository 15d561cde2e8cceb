#pragma once
// Base of every behaviour on a scene object. The scene calls, in this order over a component's
// life: Awake (at creation, once the whole template is built and its fields set), OnEnable,
// Start (before its first frame), then every frame Update, every physics step FixedUpdate
// (0.02 s), after every frame LateUpdate; contact and trigger callbacks after each physics step;
// OnDisable and OnDestroy at the end. A component that is disabled, or whose object is inactive
// in the hierarchy, receives no frame, step or contact calls.

#include <atomic>
#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "platform/engine/Handle.h"

namespace engine {

class GameObject;
class Transform;
class Scene;
class Engine;
class Input;
struct Time;
struct Collision2D;
class Collider2D;
class ComponentType;
class ComponentClass;

// The frame phases a component type has code for; the scene calls each only on components
// whose type overrides it.
enum ComponentPhases : uint8_t { PHASE_UPDATE = 1, PHASE_LATE_UPDATE = 2, PHASE_FIXED_UPDATE = 4, PHASE_ALL = 7 };

class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Scene& scene() const;
    Engine& engine() const;
    const Time& time() const;
    Input& input() const;
    // Frame time in seconds; the fixed step (0.02 s) while inside FixedUpdate.
    float DeltaTime() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Registered type name ("TankController"), or "" for a type without fields registration.
    const std::string& TypeName() const;
    const ComponentType* Type() const { return type_; }
    // The component's own class (its most derived type), known once it is attached.
    const ComponentClass* Class() const { return class_; }

    LifeToken& Life() { return life_; }
    bool destroyed() const { return !life_.Alive(); }

    // Lifecycle hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Contacts (delivered after the physics step, never inside it).
    virtual void OnCollisionEnter2D(const Collision2D&) {}
    virtual void OnCollisionStay2D(const Collision2D&) {}
    virtual void OnCollisionExit2D(const Collision2D&) {}
    virtual void OnTriggerEnter2D(Collider2D&) {}
    virtual void OnTriggerStay2D(Collider2D&) {}
    virtual void OnTriggerExit2D(Collider2D&) {}

private:
    friend class GameObject;
    friend class Scene;
    GameObject* owner_ = nullptr;
    const ComponentType* type_ = nullptr;
    const ComponentClass* class_ = nullptr;
    uint64_t serial_ = 0;
    uint8_t phases_ = PHASE_ALL;  // attach order across the scene: the order of scene-wide queries
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable delivered and not yet matched by OnDisable
    LifeToken life_;
};

// One per most-derived component type in use. Lookups by type ask "is this component a T?"
// once per pair of types with a dynamic_cast and then read the answer from a table, so that
// GetComponent<T> over an object's components costs a byte compare for each that is not a T.
class ComponentClass {
public:
    // Types asked about get small ids; past this many, lookups cast every time.
    static constexpr int CACHED_QUERIES = 1024;
    enum Answer : uint8_t { UNKNOWN = 0, YES = 1, NO = 2 };

    // The class of `type` (made on first use; safe from any thread).
    static const ComponentClass& Of(const std::type_info& type);
    // The registered type of this class, or null.
    const ComponentType* registered() const { return registered_; }

    Answer Known(int query) const {
        return query < CACHED_QUERIES ? static_cast<Answer>(answers_[query].load(std::memory_order_relaxed)) : UNKNOWN;
    }
    void Learn(int query, bool yes) const {
        if (query < CACHED_QUERIES) answers_[query].store(yes ? YES : NO, std::memory_order_relaxed);
    }

    explicit ComponentClass(const ComponentType* registered) : registered_(registered) {}

private:
    const ComponentType* registered_;
    // Written once per entry; racing writers store the same answer.
    mutable std::atomic<uint8_t> answers_[CACHED_QUERIES] = {};
};

namespace detail {
// Which of Update, LateUpdate and FixedUpdate C (or a class between it and Component) declares.
// Anything that cannot be told apart (an overload, a private override) counts as declared.
template <class C>
constexpr uint8_t PhasesOf() {
    uint8_t phases = 0;
    if constexpr (requires { &C::Update; }) {
        if constexpr (!std::is_same_v<decltype(&C::Update), void (Component::*)()>) phases |= PHASE_UPDATE;
    } else {
        phases |= PHASE_UPDATE;
    }
    if constexpr (requires { &C::LateUpdate; }) {
        if constexpr (!std::is_same_v<decltype(&C::LateUpdate), void (Component::*)()>) phases |= PHASE_LATE_UPDATE;
    } else {
        phases |= PHASE_LATE_UPDATE;
    }
    if constexpr (requires { &C::FixedUpdate; }) {
        if constexpr (!std::is_same_v<decltype(&C::FixedUpdate), void (Component::*)()>) phases |= PHASE_FIXED_UPDATE;
    } else {
        phases |= PHASE_FIXED_UPDATE;
    }
    return phases;
}

int NewQueryId();
// A small number for each type that a component lookup is asked for.
template <class T>
int QueryId() {
    static const int id = NewQueryId();
    return id;
}
}  // namespace detail

// `c` as a T, or null: what dynamic_cast<T*> answers, from the class's table once known.
template <class T>
T* ComponentCast(Component* c) {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, Component>) {
        return c;
    } else {
        const int query = detail::QueryId<U>();
        const ComponentClass* k = c->Class();
        ComponentClass::Answer known = k ? k->Known(query) : ComponentClass::UNKNOWN;
        if (known == ComponentClass::NO) return nullptr;
        if (known == ComponentClass::YES) {
            // The object is a T: a plain downcast is exact where the language allows one.
            if constexpr (requires { static_cast<T*>(std::declval<Component*>()); }) return static_cast<T*>(c);
            else return dynamic_cast<T*>(c);
        }
        T* t = dynamic_cast<T*>(c);
        if (k) k->Learn(query, t != nullptr);
        return t;
    }
}

}  // namespace engine
