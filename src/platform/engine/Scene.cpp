/*
 * Builds object trees from templates, drives component callbacks through the frame phases, and
 * takes objects apart again in two stages. Creation attaches the whole tree first, then sets
 * fields, then wakes it, with building_ holding callbacks back until the fields are in place.
 * Destruction first runs the callbacks and expires handles, while the memory stays allocated until
 * DestroyPhase has removed the pointers to it from the scene's lists. That delay is what lets the
 * phases hold raw pointers while callbacks create and destroy things. The tag lists, class lists
 * and change counters are updated along the way, so lookups can avoid walking the whole scene.
 */
#include "platform/engine/Scene.h"

#include <algorithm>

#include "platform/engine/Camera.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/physics/PhysicsWorld.h"

namespace engine {

// Frame times are floats, so fifty frames of 0.02 s add up to a hair under 1 s; anything due
// within this much of now counts as due.
constexpr double TIME_EPSILON = 1e-5;

Scene::Scene(Engine& engine, std::string name)
    : engine_(engine), name_(std::move(name)),
      physics_(std::make_unique<PhysicsWorld>(engine.physicsSettings())) {}

Scene::~Scene() {
    // Unloading a scene destroys every object, so components release what they hold.
    for (GameObject* o : Roots()) Destroy(o);
    // Runs the queue filled above at once, so OnDisable and OnDestroy are called while the scene's
    // members still exist.
    DestroyPhase();
    for (GameObject* o : objects_) delete o;  // anything left over (should be nothing)
    objects_.clear();
}

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
    auto* o = new GameObject(*this, std::move(name));
    objects_.push_back(o);
    NoteChange(o);
    if (parent) o->transform().SetParent(parent, false);
    return *o;
}

std::vector<GameObject*> Scene::Roots() const {
    std::vector<GameObject*> roots;
    for (GameObject* o : objects_) {
        if (!o->transform().parent()) roots.push_back(o);
    }
    return roots;
}

// --- instantiation ---------------------------------------------------------------------------

namespace {

// Resolves the references met while one field is read. It keeps references to the caller's
// strings, so it must not outlive the loop iteration that makes it.
class TreeContext : public FieldContext {
public:
    TreeContext(const PhysicsSettings& physics, GameObject& root, const std::string& file,
                const std::string& objectPath, const std::string& field)
        : physics_(physics), root_(root), file_(file), objectPath_(objectPath), field_(field) {}
    int LayerByName(const std::string& name) const override { return physics_.LayerByName(name); }
    GameObject* ResolvePath(const std::string& path) const override {
        std::string p = Resources::NormalizePath(path);
        // The tree's own name, "." and an empty path all mean the root itself, which a search
        // below the root would not cover.
        if (p == root_.name || p == "." || p.empty()) return &root_;
        if (GameObject* found = root_.Find(p)) return found;
        // A scene-level reference may name another root object.
        return root_.transform().parent() ? nullptr : root_.scene().Find(p);
    }
    void Unresolved(const std::string& path) const override {
        Log::Error(file_ + ": " + objectPath_ + ": " + field_ + ": no object at path \"" + path + "\"");
    }

private:
    const PhysicsSettings& physics_;
    GameObject& root_;
    const std::string& file_;
    const std::string& objectPath_;
    const std::string& field_;
};

}  // namespace

// Creates one node and then its children, so `built` lists parents before their descendants. No
// Awake runs here: building_ is set before the first component is attached, which makes
// OnComponentAttached return early.
GameObject* Scene::Build(const ObjectTemplate& t, Transform* parent,
                         std::vector<std::pair<GameObject*, const ObjectTemplate*>>& built) {
    GameObject& o = CreateObject(t.name, nullptr);
    o.building_ = true;
    o.tag = t.tag;
    o.layer = t.layer;
    o.active_ = t.active;
    o.RefreshActivity();
    if (parent) o.transform().SetParent(parent, false);
    // The local pose is written after parenting, so the template's numbers are relative to the
    // final parent.
    o.transform().SetLocalPosition(t.position);
    o.transform().SetLocalRotation(t.rotation);
    o.transform().SetLocalScale(t.scale);
    for (const ComponentTemplate& c : t.components) o.AddComponentByType(*c.type);
    built.emplace_back(&o, &t);
    for (const ObjectTemplate& child : t.children) Build(child, &o.transform(), built);
    return &o;
}

void Scene::ApplyFields(const std::vector<std::pair<GameObject*, const ObjectTemplate*>>& built,
                        const std::string& file) {
    // Fields are set once the whole tree exists, so references can point anywhere in it.
    for (auto& [object, node] : built) {
        GameObject* root = object;
        // Climbs to the top of the tree being built and no further. For a template Tank/Turret
        // placed under an existing Arena, Turret climbs to Tank and stops, because Arena is not
        // being built; paths therefore resolve from Tank.
        while (root->transform().parent() && root->building_ &&
               root->transform().parent()->gameObject().building_) {
            root = &root->transform().parent()->gameObject();
        }
        auto& comps = object->components_;
        // Pairs by position: the n-th component template belongs to the n-th attached component,
        // which holds because Build adds them in template order and nothing has woken yet.
        for (size_t i = 0; i < node->components.size() && i < comps.size(); ++i) {
            const ComponentTemplate& ct = node->components[i];
            for (auto& [key, value] : ct.fields.items()) {
                const FieldInfo* field = ct.type->FindField(key);
                std::string objectPath = object->Path();
                std::string fieldName = ct.type->Name() + "." + key;
                TreeContext ctx(engine_.physicsSettings(), *root, file, objectPath, fieldName);
                field->read(*comps[i], value, ctx);
            }
        }
    }
    // Cleared only after the last field, since the climb above reads the flags of other nodes, and
    // before Awaken, so that components added inside Awake are woken by OnComponentAttached.
    for (auto& [object, node] : built) object->building_ = false;
}

GameObject* Scene::Instantiate(const Template& t, Transform* parent) {
    if (t.roots.empty()) return nullptr;
    std::vector<std::pair<GameObject*, const ObjectTemplate*>> built;
    GameObject* root = Build(t.root(), parent, built);
    ApplyFields(built, t.file);
    // An inactive root gets its fields but no Awake; OnObjectActivated wakes it later. The
    // returned pointer stays valid even if Awake destroys the object, because Destroy only queues
    // it.
    if (root->activeInHierarchy()) Awaken(*root);
    return root;
}

GameObject* Scene::Instantiate(const Template& t, Vector3 position, float rotation, Transform* parent) {
    if (t.roots.empty()) return nullptr;
    std::vector<std::pair<GameObject*, const ObjectTemplate*>> built;
    GameObject* root = Build(t.root(), parent, built);
    // Placed before fields and Awake, so components see their real pose at creation.
    root->transform().SetPosition(position);
    root->transform().SetRotation(rotation);
    ApplyFields(built, t.file);
    if (root->activeInHierarchy()) Awaken(*root);
    return root;
}

GameObject* Scene::Instantiate(const std::string& resourcePath, Vector3 position, float rotation,
                               Transform* parent) {
    auto t = engine_.resources().LoadTemplate(resourcePath);
    return t ? Instantiate(*t, position, rotation, parent) : nullptr;
}

void Scene::InstantiateAll(const Template& sceneTemplate) {
    // Build every root first, so scene objects can refer to each other by name.
    std::vector<std::pair<GameObject*, const ObjectTemplate*>> built;
    std::vector<GameObject*> roots;
    for (const ObjectTemplate& r : sceneTemplate.roots) roots.push_back(Build(r, nullptr, built));
    ApplyFields(built, sceneTemplate.file);
    for (GameObject* r : roots) {
        // Checked at each root's turn, as the Awake of an earlier root may have switched this one
        // off. If it was switched on and woken already, the flags in Awaken prevent a second Awake
        // or OnEnable.
        if (r->activeInHierarchy()) Awaken(*r);
    }
}

// --- lifecycle -------------------------------------------------------------------------------

void Scene::Awaken(GameObject& o) {
    // Wakes an object and its active descendants, parents first. It runs on first creation and on
    // every later activation; awoken_ limits Awake to once, while enabledCalled_ lets OnEnable run
    // again after each OnDisable.
    if (o.destroyed() || !o.activeInHierarchy()) return;
    // Copy: Awake may add components to its own object.
    std::vector<Component*> comps;
    for (auto& c : o.components_) comps.push_back(c.get());
    for (Component* c : comps) {
        if (c->destroyed()) continue;
        if (!c->awoken_) {
            // Set before the call, so that an Awake which toggles its own object does not enter
            // itself again.
            c->awoken_ = true;
            AddLive(*c);
            c->Awake();
            // Awake switched the object off or destroyed it, so the remaining components and
            // children are left alone. If it was only switched off, the next activation picks them
            // up.
            if (o.destroyed() || !o.activeInHierarchy()) return;
        }
        if (c->enabled_ && !c->enabledCalled_ && !c->destroyed()) {
            c->enabledCalled_ = true;
            c->OnEnable();
        }
        // Reactivating an object before its Start can queue the same component twice; StartPhase
        // skips the second entry through started_.
        if (!c->started_) pendingStart_.emplace_back(c);
    }
    // Copied because callbacks in the children may reparent objects and change the list being
    // walked.
    std::vector<Transform*> children = o.transform().children();
    for (Transform* child : children) {
        if (child->gameObject().activeSelf()) Awaken(child->gameObject());
    }
}

void Scene::OnComponentAttached(Component& c) {
    // Both cases are woken later by Awaken: a tree under construction once its fields are set, an
    // inactive object when it is activated.
    if (c.owner_->building_ || !c.owner_->activeInHierarchy()) return;
    c.awoken_ = true;
    AddLive(c);
    c.Awake();
    if (c.destroyed()) return;
    if (c.enabled_ && !c.enabledCalled_) {
        c.enabledCalled_ = true;
        c.OnEnable();
    }
    pendingStart_.emplace_back(&c);
}

void Scene::OnObjectActivated(GameObject& o) { Awaken(o); }

// Calls OnDisable only where an OnEnable came before it, keeping the two paired. awoken_ is left
// set, so a later activation repeats OnEnable but not Awake.
void Scene::OnObjectDeactivated(GameObject& o) {
    for (auto& c : o.components_) {
        if (c->enabledCalled_ && !c->destroyed()) {
            c->enabledCalled_ = false;
            c->OnDisable();
        }
    }
    std::vector<Transform*> children = o.transform().children();
    for (Transform* child : children) {
        if (child->gameObject().activeSelf()) OnObjectDeactivated(child->gameObject());
    }
}

// A component may join several lists, one for each phase bit. It stays there while disabled or
// inactive, as ForEachLive filters those out, and leaves only when CompactComponents drops it
// after destruction.
void Scene::AddLive(Component& c) {
    if (c.phases_ & PHASE_UPDATE) updating_.push_back(&c);
    if (c.phases_ & PHASE_LATE_UPDATE) lateUpdating_.push_back(&c);
    if (c.phases_ & PHASE_FIXED_UPDATE) fixedUpdating_.push_back(&c);
}

template <class F>
void Scene::ForEachLive(std::vector<Component*>& list, F&& f) {
    // Components added during the pass join at the next frame (after their Start).
    size_t count = list.size();
    // Walks by index because a callback may add components, and a growing vector can move its
    // storage and invalidate iterators.
    for (size_t i = 0; i < count && i < list.size(); ++i) {
        Component* c = list[i];
        if (c->started_ && !c->destroyed() && c->enabled_ && c->owner_->activeInHierarchy()) f(*c);
    }
}

void Scene::StartPhase() {
    // Start may create more components; they start in this same pass.
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        // Taken out of the handle before Start is called, since Start may grow pendingStart_ and
        // move its elements. A null result means the component was destroyed while waiting.
        Component* c = pendingStart_[i].Get();
        if (!c || c->started_) continue;
        if (!c->isActiveAndEnabled()) continue;
        c->started_ = true;
        c->Start();
    }
    // Keep the ones still waiting (disabled or inactive) for a later frame.
    std::erase_if(pendingStart_, [](const Handle<Component>& h) { return !h || h->started_; });
}

void Scene::UpdatePhase() {
    ForEachLive(updating_, [](Component& c) { c.Update(); });
}

void Scene::FixedPhase(float dt) {
    Time& time = engine_.time_;
    // Frame time collects here and is spent in whole steps, with the rest carried over. If the
    // step were 0.02 s, a 0.05 s frame would run two steps and leave 0.01 s for the next one.
    fixedAccumulator_ += dt;
    constexpr double step = Time::FIXED_DELTA_TIME;
    // The small tolerance keeps rounding in the running sum from pushing a step that is due into
    // the next frame.
    while (fixedAccumulator_ + 1e-9 >= step) {
        fixedAccumulator_ -= step;
        time.inFixedStep = true;
        time.fixedTime += step;
        // FixedUpdate runs before the physics step, so what it changes counts in that same step;
        // contacts are delivered afterwards, still with inFixedStep set.
        ForEachLive(fixedUpdating_, [](Component& c) { c.FixedUpdate(); });
        physics_->Step(static_cast<float>(step));
        physics_->DeliverContacts();
        time.inFixedStep = false;
    }
}

void Scene::LatePhase() {
    ForEachLive(lateUpdating_, [](Component& c) { c.LateUpdate(); });
}

int Scene::ScheduleRoutine(GameObject* host, double delaySeconds, std::function<void()> action) {
    return ScheduleRoutineAt(host, engine_.time().time + delaySeconds, std::move(action));
}

int Scene::ScheduleRoutineAt(GameObject* host, double gameTime, std::function<void()> action) {
    int id = nextRoutineId_++;
    // The last value records that no host was given. An empty handle alone could not tell that
    // apart from a host that has been destroyed, and RoutinePhase drops only the latter.
    routines_.push_back({id, Handle<GameObject>(host), gameTime, std::move(action), host == nullptr});
    return id;
}

void Scene::CancelRoutine(int id) {
    for (auto& r : routines_) {
        // Clears the action instead of erasing the entry, so a running RoutinePhase keeps its
        // positions. Both lists are searched because due routines have already been moved out of
        // routines_; an unknown id changes nothing.
        if (r.id == id) r.action = nullptr;
    }
    for (auto& r : dueRoutines_) {
        if (r.id == id) r.action = nullptr;
    }
}

void Scene::RoutinePhase() {
    double now = engine_.time().time;
    // Due routines run in the order they are due; ones they schedule wait for a later check.
    std::vector<Routine>& due = dueRoutines_;
    due.clear();
    for (auto it = routines_.begin(); it != routines_.end();) {
        bool hostGone = !it->hostless && !it->host;
        if (!it->action || hostGone) {
            it = routines_.erase(it);
        } else if (it->due <= now + TIME_EPSILON) {
            due.push_back(std::move(*it));
            it = routines_.erase(it);
        } else {
            ++it;
        }
    }
    // Stable, so routines due at the same moment run in the order they were scheduled.
    std::stable_sort(due.begin(), due.end(), [](const Routine& a, const Routine& b) { return a.due < b.due; });
    // By index: an action may cancel a later one of this batch (the vector itself never grows
    // here, new routines go to routines_).
    for (size_t i = 0; i < due.size(); ++i) {
        Routine& r = due[i];
        if (!r.action || (!r.hostless && !r.host)) continue;
        // Moved to a local first: an action that cancels its own id then clears only the emptied
        // entry, not the function that is running.
        std::function<void()> action = std::move(r.action);
        r.action = nullptr;
        action();
    }
    due.clear();
}

// --- destruction -----------------------------------------------------------------------------

void Scene::Destroy(GameObject* object, float delaySeconds) {
    if (!object || object->destroyed()) return;
    if (delaySeconds > 0) {
        // Held by handle, so an object destroyed before its time simply drops out in DestroyPhase.
        delayedDestroys_.push_back({Handle<GameObject>(object), engine_.time().time + delaySeconds});
        return;
    }
    // Keeps an object from entering the queue twice when several callers destroy it in one frame.
    if (object->pendingDestroy_) return;
    object->pendingDestroy_ = true;
    destroyQueue_.push_back(object);
}

// Unlike objects, a component gets its callbacks at once, within this call. Its memory stays until
// CompactComponents, so loops that still hold the pointer can test destroyed().
void Scene::Destroy(Component* component) {
    if (!component || component->destroyed()) return;
    if (component->enabledCalled_) {
        component->enabledCalled_ = false;
        component->OnDisable();
    }
    // OnDestroy pairs with Awake: a component on an object that was never active gets neither.
    if (component->awoken_) component->OnDestroy();
    component->life_.Expire();
    componentsDirty_ = true;
    NoteChange(component->owner_);
    classListOf_.at(component->class_)->dirty = true;
    QueueCompact(*component->owner_);
}

void Scene::DestroyNow(GameObject& o) {
    // An object can come here twice, once through its parent and once through its own queue entry;
    // the second visit does nothing.
    if (o.destroyed()) return;
    std::vector<Transform*> children = o.transform().children();
    // Children go first, so their OnDestroy can still reach a parent that has not been destroyed
    // yet.
    for (Transform* child : children) DestroyNow(child->gameObject());
    for (auto& c : o.components_) {
        if (c->destroyed()) continue;
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->OnDisable();
        }
        if (c->awoken_) c->OnDestroy();
        c->life_.Expire();
        classListOf_.at(c->class_)->dirty = true;
    }
    // Expired after the components, so their callbacks still see a living owner. The object itself
    // is freed later, in DestroyPhase.
    o.life_.Expire();
    componentsDirty_ = true;
    NoteChange(&o);
    QueueCompact(o);
}

void Scene::QueueCompact(GameObject& o) {
    if (o.compactQueued_) return;
    o.compactQueued_ = true;
    compactQueue_.push_back(&o);
}

void Scene::CompactComponents() {
    if (!componentsDirty_) return;
    // These lists hold raw pointers and call destroyed() on them, so they must be filtered before
    // the components are freed below.
    for (auto* list : {&updating_, &lateUpdating_, &fixedUpdating_})
        std::erase_if(*list, [](Component* c) { return c->destroyed(); });
    // The class lists first: they point at the components freed below.
    for (auto& list : classLists_) {
        if (!list->dirty) continue;
        std::erase_if(list->items, [](Component* c) { return c->destroyed(); });
        list->dirty = false;
    }
    for (GameObject* o : compactQueue_) {
        // Erasing the owning pointers is what frees the components.
        std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->destroyed(); });
        o->compactQueued_ = false;
    }
    compactQueue_.clear();
    componentsDirty_ = false;
}

void Scene::DestroyPhase() {
    double now = engine_.time().time;
    for (auto it = delayedDestroys_.begin(); it != delayedDestroys_.end();) {
        if (!it->object) {
            it = delayedDestroys_.erase(it);
        } else if (it->due <= now + TIME_EPSILON) {
            GameObject* o = it->object.Get();
            it = delayedDestroys_.erase(it);
            // Only queues the object, which the loop below then takes apart in this same phase.
            Destroy(o);
        } else {
            ++it;
        }
    }
    // OnDestroy may destroy more; keep going until the queue is empty.
    while (!destroyQueue_.empty()) {
        std::vector<GameObject*> batch;
        // The swap leaves destroyQueue_ empty for objects queued by OnDestroy, so the batch being
        // walked never changes.
        batch.swap(destroyQueue_);
        for (GameObject* o : batch) DestroyNow(*o);
    }
    // DestroyNow sets this flag for each object it takes apart, so when it is clear there are no
    // dead objects to look for either.
    if (!componentsDirty_) return;
    // Must come before the objects are deleted, because compactQueue_ and the lists reach into
    // them.
    CompactComponents();
    std::vector<GameObject*> dead;
    std::erase_if(objects_, [&](GameObject* o) {
        if (!o->destroyed()) return false;
        dead.push_back(o);
        return true;
    });
    for (GameObject* o : dead) {
        // Noted before detaching, as the walk up through the ancestors needs the parent link.
        if (Transform* parent = o->transform().parent()) NoteChange(&parent->gameObject());
        o->transform().DetachFromParent();
        if (auto tagged = tags_.find(o->tag.str()); tagged != tags_.end()) {
            std::erase(tagged->second, o);
            if (tagged->second.empty()) tags_.erase(tagged);
        }
    }
    for (GameObject* o : dead) {
        // Children are dead too; detach them so no transform points at freed memory.
        for (Transform* child : std::vector<Transform*>(o->transform().children())) {
            child->DetachFromParent();
            child->gameObject().ForgetLayout();
        }
    }
    // Deleted last, once objects_, the tag lists and the transforms no longer refer to them.
    for (GameObject* o : dead) delete o;
}

// --- lookup ----------------------------------------------------------------------------------

GameObject* Scene::Find(std::string_view nameOrPath) const {
    std::string path = Resources::NormalizePath(std::string(nameOrPath));
    size_t slash = path.find('/');
    // "Canvas/Panel/Text" splits into the root name "Canvas" and the rest "Panel/Text". Without a
    // slash, substr takes the whole string.
    std::string rootName = path.substr(0, slash);
    for (GameObject* o : objects_) {
        if (o->destroyed() || o->transform().parent() || o->name != rootName) continue;
        if (slash == std::string::npos) return o;
        // If this root lacks the rest of the path, the search goes on to the next root of the same
        // name. Inactive objects are found as well.
        if (GameObject* found = o->Find(path.substr(slash + 1))) return found;
    }
    if (slash == std::string::npos) {
        // By plain name anywhere in the scene, as a fallback.
        for (GameObject* o : objects_) {
            if (!o->destroyed() && o->name == path) return o;
        }
    }
    return nullptr;
}

const std::vector<GameObject*>* Scene::TagList(std::string_view tag) const {
    auto it = tags_.find(tag);
    return it == tags_.end() ? nullptr : &it->second;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
    // "Untagged" objects are not filed by tag, so that query walks every object and relies on the
    // tag comparison below.
    const std::vector<GameObject*>* list = tag == "Untagged" ? &objects_ : TagList(tag);
    if (!list) return nullptr;
    for (GameObject* o : *list) {
        if (!o->destroyed() && o->tag == tag && o->activeInHierarchy()) return o;
    }
    return nullptr;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> found;
    const std::vector<GameObject*>* list = tag == "Untagged" ? &objects_ : TagList(tag);
    if (!list) return found;
    for (GameObject* o : *list) {
        if (!o->destroyed() && o->tag == tag && o->activeInHierarchy()) found.push_back(o);
    }
    return found;
}

Camera* Scene::MainCamera() {
    // A remembered null counts as an answer too. mainCameraChanges_ starts at the largest value,
    // so the first call does a real search.
    if (mainCameraChanges_ == changes_) return mainCamera_.Get();
    Camera* found = nullptr;
    if (const std::vector<GameObject*>* list = TagList("MainCamera")) {
        for (GameObject* o : *list) {
            if (o->destroyed() || !o->activeInHierarchy()) continue;
            if (Camera* c = o->GetComponent<Camera>(); c && c->enabled()) {
                found = c;
                break;
            }
        }
    }
    mainCamera_ = found;
    mainCameraChanges_ = changes_;
    return found;
}

void Scene::NoteChange(GameObject* where) {
    ++changes_;
    // For Tank/Turret/Gun, a change at Turret raises the counters of Turret and Tank but not Gun.
    // A null `where` raises only the scene's counter.
    for (Transform* t = where ? &where->transform() : nullptr; t; t = t->parent()) ++t->gameObject().subtreeChanges_;
}

void Scene::OnTagChanged(GameObject& o, const std::string& oldTag) {
    NoteChange(&o);
    if (auto old = tags_.find(oldTag); old != tags_.end()) {
        std::erase(old->second, &o);
        if (old->second.empty()) tags_.erase(old);
    }
    if (o.tag == "Untagged" || o.destroyed()) return;
    auto it = tags_.find(o.tag.str());
    if (it == tags_.end()) it = tags_.emplace(o.tag.str(), std::vector<GameObject*>{}).first;
    auto& list = it->second;
    // Inserted by serial to keep creation order, which FindWithTag depends on: an object with
    // serial 5 goes between 3 and 9, however late it is retagged.
    auto at = std::upper_bound(list.begin(), list.end(), &o,
                               [](const GameObject* a, const GameObject* b) { return a->serial_ < b->serial_; });
    list.insert(at, &o);
}

void Scene::IndexComponent(Component& c) {
    NoteChange(c.owner_);
    ClassList*& slot = classListOf_[c.class_];
    if (!slot) {
        classLists_.push_back(std::make_unique<ClassList>(ClassList{c.class_, {}, false}));
        // The raw pointer kept in classListOf_ stays valid when classLists_ grows, because each
        // list is allocated separately.
        slot = classLists_.back().get();
    }
    auto& items = slot->items;
    // A component on the newest object belongs at the end, so the search below is needed only when
    // an older object gains one.
    if (items.empty() || OrderKey(*items.back()) < OrderKey(c)) {
        items.push_back(&c);
        return;
    }
    // Orders by owner serial, then component serial: with (3,4) and (7,8) filed, a new component
    // (3,12) goes between them. FindObjectOfType relies on this when it takes the first listed
    // match of each class.
    auto at = std::upper_bound(items.begin(), items.end(), &c,
                               [](const Component* a, const Component* b) { return OrderKey(*a) < OrderKey(*b); });
    items.insert(at, &c);
}

}  // namespace engine
