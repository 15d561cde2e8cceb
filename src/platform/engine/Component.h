#pragma once
// Base of every behaviour on a scene object. The scene calls, in this order over a component's
// life: Awake (at creation, once the whole template is built and its fields set), OnEnable,
// Start (before its first frame), then every frame Update, every physics step FixedUpdate
// (0.02 s), after every frame LateUpdate; contact and trigger callbacks after each physics step;
// OnDisable and OnDestroy at the end. A component that is disabled, or whose object is inactive
// in the hierarchy, receives no frame, step or contact calls.

#include <string>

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
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable delivered and not yet matched by OnDisable
    LifeToken life_;
};

}  // namespace engine
