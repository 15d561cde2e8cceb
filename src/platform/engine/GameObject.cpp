/*
 * Keeps an object's tag, activity, layer and components in step with its scene: a change is stored
 * here first, then the scene is told. Activity is cached per object, so a change to one flag is
 * pushed down the whole tree below it. While building_ is set, the scene gets no activation or
 * attach calls.
 */
#include "platform/engine/GameObject.h"

#include <ostream>

#include "platform/engine/ComponentType.h"
#include "platform/engine/Scene.h"
#include "platform/engine/physics/PhysicsWorld.h"
#include "platform/engine/ui/RectTransform.h"

namespace engine {

ObjectTag& ObjectTag::operator=(std::string value) {
    if (value == value_) return *this;
    // The old tag is kept because the scene is called after value_ already holds the new one.
    std::string old = std::move(value_);
    value_ = std::move(value);
    owner_.scene_->OnTagChanged(owner_, old);
    return *this;
}

std::ostream& operator<<(std::ostream& out, const ObjectTag& tag) { return out << tag.str(); }

GameObject::GameObject(Scene& scene, std::string name_)
    : name(std::move(name_)), scene_(&scene), serial_(scene.nextSerial_++), transform_(*this, &scene.moves_) {}

GameObject::~GameObject() = default;

void GameObject::ForgetLayout() {
    // Only root is cleared; the memo itself stays allocated, so references handed out by
    // layoutMemo() remain valid.
    if (layoutMemo_) layoutMemo_->root = nullptr;
    for (Transform* child : transform_.children()) child->gameObject().ForgetLayout();
}

ui::LayoutMemo& GameObject::NewLayoutMemo() const {
    layoutMemo_ = std::make_unique<ui::LayoutMemo>();
    return *layoutMemo_;
}

void GameObject::RefreshActivity() {
    const Transform* parent = transform_.parent();
    // Reads the parent's cached flag, so the parent must be up to date first; hence the top-down
    // order.
    activeInHierarchy_ = active_ && (!parent || parent->gameObject().activeInHierarchy_);
    for (Transform* child : transform_.children()) child->gameObject().RefreshActivity();
}

void GameObject::SetActive(bool value) {
    if (active_ == value || destroyed()) return;
    // Taken before RefreshActivity overwrites the cached flag. Under an inactive parent it is
    // false before and after, so PropagateActive then reports nothing.
    bool wasActive = activeInHierarchy();
    active_ = value;
    RefreshActivity();
    scene_->NoteChange(this);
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

void GameObject::Attach(std::unique_ptr<Component> component, uint8_t phases) {
    component->owner_ = this;
    component->phases_ = phases;
    const ComponentClass& klass = ComponentClass::Of(typeid(*component));
    component->class_ = &klass;
    component->type_ = klass.registered() ? klass.registered() : ComponentType::Find(typeid(*component));
    component->serial_ = scene_->nextSerial_++;
    // The reference outlives the move below, which leaves component null but the object at the
    // same address.
    Component& ref = *component;
    components_.push_back(std::move(component));
    scene_->IndexComponent(ref);
    if (!building_) scene_->OnComponentAttached(ref);
}

Component& GameObject::AddComponentByType(const ComponentType& type) {
    std::unique_ptr<Component> component = type.Create();
    Component& ref = *component;
    Attach(std::move(component), type.Phases());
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
    // Walks upwards and prepends: "Turret", "Hull/Turret", then "Tank/Hull/Turret".
    for (const Transform* t = transform_.parent(); t; t = t->parent()) {
        path = t->gameObject().name + "/" + path;
    }
    return path;
}

}  // namespace engine
