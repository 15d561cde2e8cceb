#pragma once
// The 2D physics world of a scene, over Box2D. Gravity is zero (the map is seen from above).
//
// Box2D forbids creating or destroying bodies inside its callbacks, so contacts are queued
// during the step and delivered to components after it: enter (the step a pair starts
// touching), stay (every later step while it touches; Box2D has no such callback, so the world
// emits it), exit. Which layers meet is the matrix of PhysicsSettings.

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/engine/Handle.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Math.h"
#include "platform/engine/physics/Collision2D.h"
#include "platform/engine/physics/PhysicsSettings.h"

class b2World;
class b2Body;
class b2Fixture;

namespace engine {

class Collider2D;
class Rigidbody2D;
class GameObject;

class PhysicsWorld {
public:
    explicit PhysicsWorld(const PhysicsSettings& settings);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    const PhysicsSettings& settings() const { return settings_; }
    b2World& world() { return *world_; }

    void Step(float dt);
    void DeliverContacts();

    // Closest hit along the ray within `distance`, on a layer of `mask`. Triggers count unless
    // `hitTriggers` is false. A ray that starts inside a collider does not report that collider.
    RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance,
                         LayerMask mask = LayerMask::All(), bool hitTriggers = true) const;
    // Every hit, nearest first.
    std::vector<RaycastHit2D> RaycastAll(Vector2 origin, Vector2 direction, float distance,
                                         LayerMask mask = LayerMask::All(), bool hitTriggers = true) const;
    Collider2D* OverlapPoint(Vector2 point, LayerMask mask = LayerMask::All()) const;
    std::vector<Collider2D*> OverlapCircleAll(Vector2 center, float radius,
                                              LayerMask mask = LayerMask::All()) const;

    // Two colliders that never collide with each other (a tank's hull and its own turret).
    void IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore = true);
    bool IsIgnored(const Collider2D* a, const Collider2D* b) const;
    // Re-reads layers after an object's layer changed (see GameObject::SetLayer).
    void Refilter(GameObject& object);

    // Bookkeeping of the components.
    void AddBody(Rigidbody2D* body);
    void RemoveBody(Rigidbody2D* body);
    void AddStaticCollider(Collider2D* collider);
    void RemoveStaticCollider(Collider2D* collider);
    void OnFixtureBegin(b2Fixture* a, b2Fixture* b, const Collision2D& forA, const Collision2D& forB);
    void OnFixtureEnd(b2Fixture* a, b2Fixture* b);
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) const;

    size_t BodyCount() const { return bodies_.size(); }

private:
    class Listener;
    struct PairKey {
        const Collider2D* a;
        const Collider2D* b;
        auto operator<=>(const PairKey&) const = default;
    };
    struct Touching {
        Handle<Collider2D> a, b;
        Collision2D forA, forB;  // as of when the contact began
        int fixtureContacts = 0;
        bool trigger = false;
    };
    struct Event {
        bool begin;
        PairKey key;
        Touching data;
    };
    void SyncBodiesFromTransforms();
    void SyncTransformsFromBodies();
    void Deliver(Collider2D* self, const Collision2D* collision, Collider2D* other, int phase, bool trigger);

    const PhysicsSettings& settings_;
    std::unique_ptr<b2World> world_;
    std::unique_ptr<Listener> listener_;
    std::vector<Rigidbody2D*> bodies_;
    std::vector<Collider2D*> staticColliders_;
    std::map<PairKey, Touching> touching_;
    std::vector<Event> events_;
    std::set<PairKey> ignored_;
};

}  // namespace engine
