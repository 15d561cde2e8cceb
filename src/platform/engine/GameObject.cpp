#include "platform/engine/GameObject.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/Scene.h"
#include "platform/engine/physics/PhysicsWorld.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string name_)
    : name(std::move(name_)), scene_(&scene), transform_(*this) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent()) {
        if (!t->gameObject().active_) return false;
    }
    return true;
}

void GameObject::SetActive(bool value) {
    if (active_ == value || destroyed()) return;
    bool wasActive = activeInHierarchy();
    active_ = value;
    PropagateActive(wasActive);
}

void GameObject::PropagateActive(bool wasActive) {
    bool nowActive = activeInHierarchy();
    if (wasActive == nowActive || building_) return;
    if (nowActive) {
        scene_->OnObjectActivated(*this);
    } else {
        scene_->OnObjectDeactivated(*this);
    }
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    component->owner_ = this;
    component->type_ = ComponentType::Find(typeid(*component));
    Component& ref = *component;
    components_.push_back(std::move(component));
    if (!building_) scene_->OnComponentAttached(ref);
}

Component& GameObject::AddComponentByType(const ComponentType& type) {
    std::unique_ptr<Component> component = type.Create();
    Component& ref = *component;
    Attach(std::move(component));
    ref.type_ = &type;
    return ref;
}

void GameObject::SetLayer(int newLayer) {
    if (layer == newLayer) return;
    layer = newLayer;
    scene_->physics().Refilter(*this);
}

GameObject* GameObject::Find(std::string_view path) const {
    Transform* t = transform_.Find(path);
    return t ? &t->gameObject() : nullptr;
}

std::string GameObject::Path() const {
    std::string path = name;
    for (const Transform* t = transform_.parent(); t; t = t->parent()) {
        path = t->gameObject().name + "/" + path;
    }
    return path;
}

}  // namespace engine
