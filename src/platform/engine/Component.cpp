/*
 * Forwards a component's shortcuts through its owner to the scene and engine, and keeps OnEnable
 * and OnDisable paired. The shortcuts dereference the owner unchecked, so they need an attached
 * component.
 */
#include "platform/engine/Component.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

namespace engine {

Transform& Component::transform() const { return owner_->transform(); }
Scene& Component::scene() const { return owner_->scene(); }
Engine& Component::engine() const { return owner_->scene().engine(); }
const Time& Component::time() const { return owner_->scene().engine().time(); }
Input& Component::input() const { return owner_->scene().engine().input(); }
float Component::DeltaTime() const { return time().DeltaTime(); }

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed() && owner_->activeInHierarchy();
}

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    if (owner_) owner_->scene().NoteChange(owner_);
    // Before Awake, or under an inactive object, only the flag changes and no hook runs here.
    if (!awoken_ || destroyed() || !owner_->activeInHierarchy()) return;
    if (value && !enabledCalled_) {
        // Set before the hook runs, so that a SetEnabled(false) inside OnEnable still gets its
        // matching OnDisable.
        enabledCalled_ = true;
        OnEnable();
    } else if (!value && enabledCalled_) {
        enabledCalled_ = false;
        OnDisable();
    }
}

const std::string& Component::TypeName() const {
    static const std::string none;
    return type_ ? type_->Name() : none;
}

}  // namespace engine
