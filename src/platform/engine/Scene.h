#pragma once
// A loaded scene: it owns its objects, runs the frame phases over their components, owns the
// physics world, and runs timed routines hosted by its objects.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/ObjectTemplate.h"

namespace engine {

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
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    template <class T>
    T* FindObjectOfType() const {
        for (GameObject* o : objects_) {
            if (o->destroyed() || !o->activeInHierarchy()) continue;
            if (T* c = o->GetComponent<T>()) return c;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> found;
        for (GameObject* o : objects_) {
            if (o->destroyed() || !o->activeInHierarchy()) continue;
            for (T* c : o->GetComponents<T>()) found.push_back(c);
        }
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
    GameObject* Build(const ObjectTemplate& t, Transform* parent, std::vector<std::pair<GameObject*, const ObjectTemplate*>>& built);
    void ApplyFields(const std::vector<std::pair<GameObject*, const ObjectTemplate*>>& built,
                     const std::string& file);
    void Awaken(GameObject& o);
    void DestroyNow(GameObject& o);
    template <class F>
    void ForEachLive(F&& f);
    void CompactComponents();

    Engine& engine_;
    std::string name_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::vector<GameObject*> objects_;  // owned: deleted in DestroyNow / ~Scene
    std::vector<Component*> live_;      // awoken components, in creation order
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
