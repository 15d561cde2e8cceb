#pragma once
// A loaded scene: it owns its objects, runs the frame phases over their components, owns the
// physics world, and runs timed routines hosted by its objects.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/ObjectTemplate.h"

namespace engine {

class Camera;
class Engine;
class PhysicsWorld;

class Scene {
public:
    Scene(Engine& engine, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    Engine& engine() const { return engine_; }
    PhysicsWorld& physics() { return *physics_; }

    // A new empty object (active, at the parent's origin).
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    // Builds the template's tree, sets every field, then runs Awake/OnEnable. The position and
    // rotation replace the template root's own (world space).
    GameObject* Instantiate(const Template& t, Vector3 position, float rotation, Transform* parent = nullptr);
    // Keeps the template root's own position and rotation (relative to the parent).
    GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
    // Loads the template by resource path first; null (logged) when it does not exist.
    GameObject* Instantiate(const std::string& resourcePath, Vector3 position, float rotation,
                            Transform* parent = nullptr);
    // Every root of a scene template.
    void InstantiateAll(const Template& sceneTemplate);

    // Destroys at the end of the current frame, or after `delaySeconds` of game time.
    // The object and its children, with all their components.
    void Destroy(GameObject* object, float delaySeconds = 0);
    void Destroy(Component* component);

    // A root object by name, or a path from a root ("Canvas/Panel/Text").
    GameObject* Find(std::string_view nameOrPath) const;
    // Active objects by tag, in creation order. The scene files its objects by tag, so these
    // read a short list rather than the scene ("Untagged" still walks every object).
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    // The first enabled camera on an active object tagged "MainCamera" (the first of its
    // object's cameras), or null. Kept between calls until an object is created, destroyed,
    // retagged, (de)activated or reparented, or a component is added, removed or toggled.
    Camera* MainCamera();
    // Components of active objects, in the order of their objects' creation (and on one object
    // in the order they were added). The scene files components by their class, so these read
    // only the lists of the classes that are a T.
    template <class T>
    T* FindObjectOfType() const {
        Component* best = nullptr;
        ForEachClassOf<T>([&](const ClassList& list) {
            for (Component* c : list.items) {
                if (!Listed(*c)) continue;
                if (!best || OrderKey(*c) < OrderKey(*best)) best = c;
                break;
            }
        });
        return best ? ComponentCast<T>(best) : nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<Component*> listed;
        int lists = 0;
        ForEachClassOf<T>([&](const ClassList& list) {
            ++lists;
            for (Component* c : list.items)
                if (Listed(*c)) listed.push_back(c);
        });
        if (lists > 1) {
            std::sort(listed.begin(), listed.end(),
                      [](const Component* a, const Component* b) { return OrderKey(*a) < OrderKey(*b); });
        }
        std::vector<T*> found;
        found.reserve(listed.size());
        for (Component* c : listed) found.push_back(ComponentCast<T>(c));
        return found;
    }
    std::vector<GameObject*> Roots() const;
    size_t ObjectCount() const { return objects_.size(); }

    // Runs `action` once `delaySeconds` of game time have passed, unless `host` is destroyed
    // first. Checked after the frame's Update phase. Returns an id for CancelRoutine.
    int ScheduleRoutine(GameObject* host, double delaySeconds, std::function<void()> action);
    // The same at an absolute game time (chains of waits that must not drift).
    int ScheduleRoutineAt(GameObject* host, double gameTime, std::function<void()> action);
    void CancelRoutine(int id);

    // Frame phases, in this order; Engine::RunFrame calls them.
    void StartPhase();
    void UpdatePhase();
    void FixedPhase(float dt);  // physics steps for this frame's share of time
    void RoutinePhase();
    void LatePhase();
    void DestroyPhase();

    // Internal: lifecycle bookkeeping called by GameObject and Component.
    void OnComponentAttached(Component& c);
    void OnObjectActivated(GameObject& o);
    void OnObjectDeactivated(GameObject& o);
    void OnTagChanged(GameObject& o, const std::string& oldTag);
    void IndexComponent(Component& c);
    // Something changed at `where` (components, activity, parent, order, tag): kept answers
    // that depend on the scene's structure (the main camera, interface draw lists) are
    // read again. Every object up from `where` records that its subtree changed.
    void NoteChange(GameObject* where);
    // Grows on any change of the structure, and of any transform.
    uint64_t changes() const { return changes_; }
    uint64_t moves() const { return moves_; }

private:
    friend class GameObject;
    struct Routine {
        int id;
        Handle<GameObject> host;
        double due;
        std::function<void()> action;
        bool hostless;
    };
    struct DelayedDestroy {
        Handle<GameObject> object;
        double due;
    };
    // The attached components of one class, in query order (destroyed ones until compaction).
    struct ClassList {
        const ComponentClass* klass;
        std::vector<Component*> items;
        bool dirty = false;  // holds destroyed components
    };
    struct TagHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    static bool Listed(const Component& c) { return !c.destroyed() && c.owner_->activeInHierarchy(); }
    static std::pair<uint64_t, uint64_t> OrderKey(const Component& c) { return {c.owner_->serial_, c.serial_}; }
    template <class T, class F>
    void ForEachClassOf(F&& f) const {
        const int query = detail::QueryId<std::remove_cv_t<T>>();
        for (const auto& list : classLists_) {
            ComponentClass::Answer known = list->klass->Known(query);
            if (known == ComponentClass::UNKNOWN) {
                if (list->items.empty()) continue;  // decided once one is attached
                known = ComponentCast<T>(list->items.front()) ? ComponentClass::YES : ComponentClass::NO;
            }
            if (known == ComponentClass::YES) f(*list);
        }
    }
    const std::vector<GameObject*>* TagList(std::string_view tag) const;
    void QueueCompact(GameObject& o);
    GameObject* Build(const ObjectTemplate& t, Transform* parent, std::vector<std::pair<GameObject*, const ObjectTemplate*>>& built);
    void ApplyFields(const std::vector<std::pair<GameObject*, const ObjectTemplate*>>& built,
                     const std::string& file);
    void Awaken(GameObject& o);
    void DestroyNow(GameObject& o);
    void AddLive(Component& c);
    template <class F>
    void ForEachLive(std::vector<Component*>& list, F&& f);
    void CompactComponents();

    Engine& engine_;
    std::string name_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::vector<GameObject*> objects_;  // owned: deleted in DestroyNow / ~Scene
    uint64_t nextSerial_ = 1;           // objects and components, in creation order
    // Objects by tag ("Untagged" ones are not filed), each list in creation order.
    std::unordered_map<std::string, std::vector<GameObject*>, TagHash, std::equal_to<>> tags_;
    std::vector<std::unique_ptr<ClassList>> classLists_;
    std::unordered_map<const ComponentClass*, ClassList*> classListOf_;
    std::vector<GameObject*> compactQueue_;  // objects holding destroyed components
    uint64_t changes_ = 0;
    uint64_t moves_ = 0;
    uint64_t mainCameraChanges_ = ~uint64_t{0};
    Handle<Camera> mainCamera_;
    // Awoken components whose type has code for the phase, in the order they woke.
    std::vector<Component*> updating_, lateUpdating_, fixedUpdating_;
    std::vector<Handle<Component>> pendingStart_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<Routine> routines_;
    // The routines of the running RoutinePhase: one may cancel another due in the same frame.
    std::vector<Routine> dueRoutines_;
    int nextRoutineId_ = 1;
    bool componentsDirty_ = false;
    double fixedAccumulator_ = 0;
};

}  // namespace engine
