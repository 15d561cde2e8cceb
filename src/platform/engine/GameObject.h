#pragma once
// A scene object: name, tag, layer, active flag, a transform in a parent/child tree, and its
// components. Objects are created and owned by their Scene; others hold Handle<GameObject>.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Transform.h"

namespace engine {

class Scene;
class GameObject;
namespace ui {
struct LayoutMemo;
}

// An object's tag. It reads as a string; assigning one files the object under the new tag in
// its scene, so that lookups by tag need not search the scene.
class ObjectTag {
public:
    ObjectTag(const ObjectTag&) = delete;
    ObjectTag& operator=(const ObjectTag& other) { return *this = other.value_; }
    ObjectTag& operator=(std::string value);
    ObjectTag& operator=(const char* value) { return *this = std::string(value); }
    ObjectTag& operator=(std::string_view value) { return *this = std::string(value); }

    const std::string& str() const { return value_; }
    operator const std::string&() const { return value_; }
    operator std::string_view() const { return value_; }
    bool empty() const { return value_.empty(); }

    friend bool operator==(const ObjectTag& a, std::string_view b) { return a.value_ == b; }
    friend bool operator==(const ObjectTag& a, const ObjectTag& b) { return a.value_ == b.value_; }
    friend std::ostream& operator<<(std::ostream& out, const ObjectTag& tag);

private:
    friend class GameObject;
    explicit ObjectTag(GameObject& owner) : owner_(owner) {}
    GameObject& owner_;
    std::string value_ = "Untagged";
};

class GameObject {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    ObjectTag tag{*this};
    int layer = 0;

    Scene& scene() const { return *scene_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    LifeToken& Life() { return life_; }
    bool destroyed() const { return !life_.Alive(); }
    bool pendingDestroy() const { return pendingDestroy_; }

    bool activeSelf() const { return active_; }
    // Active and every parent active (kept up to date as objects are (de)activated and moved).
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);

    // Adds a component; Awake and OnEnable run at once unless the object is still being built
    // from a template (then they run when the whole tree is ready).
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component), detail::PhasesOf<T>());
        return ref;
    }
    Component& AddComponentByType(const ComponentType& type);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_) {
            if (auto* t = ComponentCast<T>(c.get()); t && !c->destroyed()) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (auto& c : components_) {
            if (auto* t = ComponentCast<T>(c.get()); t && !c->destroyed()) found.push_back(t);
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

    // Grows whenever this object or one below it changes components, activity, parent or
    // child order (what an interface draw list is made of).
    uint64_t subtreeChanges() const { return subtreeChanges_; }
    // The interface layout's notes on this object (made on first use).
    ui::LayoutMemo& layoutMemo() const { return layoutMemo_ ? *layoutMemo_ : NewLayoutMemo(); }
    // Drops them here and below (the object moved to another tree).
    void ForgetLayout();

private:
    friend class Scene;
    friend class ObjectTag;
    void Attach(std::unique_ptr<Component> component, uint8_t phases);
    template <class T>
    void CollectInChildren(std::vector<T*>& found, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto& c : components_) {
            if (auto* t = ComponentCast<T>(c.get()); t && !c->destroyed()) found.push_back(t);
        }
        for (Transform* child : transform_.children())
            child->gameObject().CollectInChildren(found, includeInactive);
    }
    void PropagateActive(bool wasActive);
    friend class Transform;
    // Works out activeInHierarchy again for this object and the tree below it.
    void RefreshActivity();
    ui::LayoutMemo& NewLayoutMemo() const;

    Scene* scene_;
    uint64_t serial_;  // creation order in the scene: the order of scene-wide queries
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    bool active_ = true;
    bool pendingDestroy_ = false;
    bool building_ = false;  // inside template instantiation: lifecycle calls wait
    bool compactQueued_ = false;  // holds destroyed components the scene has yet to drop
    uint64_t subtreeChanges_ = 0;
    bool activeInHierarchy_ = true;
    mutable std::unique_ptr<ui::LayoutMemo> layoutMemo_;
    LifeToken life_;
};

}  // namespace engine
