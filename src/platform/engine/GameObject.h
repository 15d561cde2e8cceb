#pragma once
// A scene object: name, tag, layer, active flag, a transform in a parent/child tree, and its
// components. Objects are created and owned by their Scene; others hold Handle<GameObject>.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Transform.h"

namespace engine {

class Scene;

class GameObject {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Scene& scene() const { return *scene_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    LifeToken& Life() { return life_; }
    bool destroyed() const { return !life_.Alive(); }
    bool pendingDestroy() const { return pendingDestroy_; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void SetActive(bool value);

    // Adds a component; Awake and OnEnable run at once unless the object is still being built
    // from a template (then they run when the whole tree is ready).
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }
    Component& AddComponentByType(const ComponentType& type);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) found.push_back(t);
        }
        return found;
    }
    // This object first, then up the parent chain.
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent()) {
            if (T* c = t->gameObject().GetComponent<T>()) return c;
        }
        return nullptr;
    }
    // This object first, then its descendants depth-first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* c = GetComponent<T>()) return c;
        for (Transform* child : transform_.children()) {
            if (T* c = child->gameObject().GetComponentInChildren<T>(includeInactive)) return c;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> found;
        CollectInChildren(found, includeInactive);
        return found;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Child by name or by path ("Slider/TankHPText"); null when absent.
    GameObject* Find(std::string_view path) const;
    // Path from the root of the hierarchy, names joined with '/'.
    std::string Path() const;
    bool CompareTag(std::string_view t) const { return tag == t; }
    // Changes the physics layer and makes existing contacts re-read it.
    void SetLayer(int newLayer);

private:
    friend class Scene;
    void Attach(std::unique_ptr<Component> component);
    template <class T>
    void CollectInChildren(std::vector<T*>& found, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) found.push_back(t);
        }
        for (Transform* child : transform_.children())
            child->gameObject().CollectInChildren(found, includeInactive);
    }
    void PropagateActive(bool wasActive);

    Scene* scene_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    bool active_ = true;
    bool pendingDestroy_ = false;
    bool building_ = false;  // inside template instantiation: lifecycle calls wait
    LifeToken life_;
};

}  // namespace engine
