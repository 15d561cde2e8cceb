/*
 * Runs what is bound to an interface event: first the named actions in order, each on the target
 * ResolveUiTarget finds for it, then the listeners in the order they were added.
 */
#include "platform/engine/ui/UiEvent.h"

#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Operations.h"

namespace engine {

int UiEvent::AddListener(std::function<void(const nlohmann::json&)> f) {
    listeners_.emplace_back(nextId_, std::move(f));
    // Ids only count up, so removing a listener never changes or frees another's id.
    return nextId_++;
}

void UiEvent::RemoveListener(int id) {
    std::erase_if(listeners_, [id](auto& l) { return l.first == id; });
}

GameObject* ResolveUiTarget(GameObject& source, const std::string& path) {
    if (path.empty()) return &source;
    // The scene is searched first, so an object found there wins over one of the same path in the
    // widget's own tree.
    if (GameObject* o = source.scene().Find(path)) return o;
    Transform* root = &source.transform();
    while (root->parent()) root = root->parent();
    GameObject& r = root->gameObject();
    if (r.name == path) return &r;
    if (GameObject* o = r.Find(path)) return o;
    // "Root/child": the first name may be the tree's root itself.
    if (auto slash = path.find('/'); slash != std::string::npos && path.substr(0, slash) == r.name)
        if (GameObject* o = r.Find(path.substr(slash + 1))) return o;
    return source.Find(path);
}

void UiEvent::Invoke(GameObject& source, const nlohmann::json& value) {
    // Copies: an operation may destroy the widget (a dialog's close button) or rebind it.
    std::vector<UiAction> actions = this->actions;
    auto listeners = listeners_;
    Handle<GameObject> alive(&source);
    for (const UiAction& a : actions) {
        // Tested before each action because the one before may have destroyed source, which is
        // needed to find the target. Leaving the loop does not skip the listeners.
        if (!alive) break;
        GameObject* target = ResolveUiTarget(source, a.target);
        if (!target) {
            Log::Warning("Interface event of " + source.Path() + ": target \"" + a.target + "\" not found");
            continue;
        }
        // An argument in the binding replaces the event's own value.
        Operations::Invoke(*target, a.component, a.operation, a.argument.is_null() ? value : a.argument);
    }
    for (auto& l : listeners) l.second(value);
}

}  // namespace engine
