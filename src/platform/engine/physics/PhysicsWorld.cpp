/*
 * Runs a Box2D world in step with the scene and reports its contacts to components. A step copies
 * moved transforms into bodies, lets Box2D advance, then copies moving bodies back to their
 * transforms. During the step the listener merely records: touching_ counts the fixture contacts
 * of a collider pair, and events_ queues its begin and end. DeliverContacts, a separate call,
 * later turns these into Enter, Stay and Exit, so callbacks may create or destroy objects. The
 * queries at the end go straight to Box2D and filter fixtures by the layer of their collider's
 * object.
 */
#include "platform/engine/physics/PhysicsWorld.h"

#include <cstring>

#include <algorithm>
#include <functional>

#include <box2d/box2d.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/physics/Collider2D.h"
#include "platform/engine/physics/Rigidbody2D.h"

namespace engine {
namespace {

Collider2D* ColliderOf(const b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

Vector2 ToVec(const b2Vec2& v) { return {v.x, v.y}; }

// Null for the static body a collider makes for itself, whose user data is left at zero.
Rigidbody2D* BodyComponentOf(const b2Body* b) {
    return reinterpret_cast<Rigidbody2D*>(const_cast<b2Body*>(b)->GetUserData().pointer);
}

}  // namespace

// Box2D's callbacks: record, never act (bodies may not change inside the step).
class PhysicsWorld::Listener : public b2ContactListener, public b2ContactFilter {
public:
    explicit Listener(PhysicsWorld& world) : world_(world) {}

    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override { return world_.ShouldCollide(a, b); }

    void BeginContact(b2Contact* contact) override {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        Collider2D* ca = ColliderOf(fa);
        Collider2D* cb = ColliderOf(fb);
        if (!ca || !cb) return;
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        int pointCount = contact->GetManifold()->pointCount;
        Vector2 va = ToVec(fa->GetBody()->GetLinearVelocity());
        Vector2 vb = ToVec(fb->GetBody()->GetLinearVelocity());
        Collision2D forA, forB;
        forA.collider = cb;
        forA.otherCollider = ca;
        forA.rigidbody = BodyComponentOf(fb->GetBody());
        forA.gameObject = &cb->gameObject();
        // With A moving at (2, 0) and B at (-1, 0), A is told (-3, 0) and B (3, 0): the other's
        // velocity as the receiver sees it.
        forA.relativeVelocity = vb - va;
        forB.collider = ca;
        forB.otherCollider = cb;
        forB.rigidbody = BodyComponentOf(fa->GetBody());
        forB.gameObject = &ca->gameObject();
        forB.relativeVelocity = va - vb;
        Vector2 n = ToVec(wm.normal);  // from A toward B
        for (int i = 0; i < pointCount; ++i) {
            forA.contacts.push_back({ToVec(wm.points[i]), -n});
            forB.contacts.push_back({ToVec(wm.points[i]), n});
        }
        if (pointCount == 0) {  // sensors have no manifold; give the centre of the other
            Vector2 pa = ToVec(fa->GetBody()->GetPosition()), pb = ToVec(fb->GetBody()->GetPosition());
            forA.contacts.push_back({pb, (pa - pb).Normalized()});
            forB.contacts.push_back({pa, (pb - pa).Normalized()});
        }
        world_.OnFixtureBegin(fa, fb, forA, forB);
    }

    void EndContact(b2Contact* contact) override { world_.OnFixtureEnd(contact->GetFixtureA(), contact->GetFixtureB()); }

private:
    PhysicsWorld& world_;
};

PhysicsWorld::PhysicsWorld(const PhysicsSettings& settings)
    : settings_(settings), world_(std::make_unique<b2World>(b2Vec2(0, 0))), listener_(std::make_unique<Listener>(*this)) {
    world_->SetContactListener(listener_.get());
    world_->SetContactFilter(listener_.get());
}

PhysicsWorld::~PhysicsWorld() {
    world_->SetContactListener(nullptr);
    world_->SetContactFilter(nullptr);
}

// Box2D asks this for fixture pairs whose bounds overlap. Layers are read from the objects at that
// moment, so after an object's layer changes, Refilter is needed for existing contacts to be
// judged again.
bool PhysicsWorld::ShouldCollide(b2Fixture* fa, b2Fixture* fb) const {
    const Collider2D* a = ColliderOf(fa);
    const Collider2D* b = ColliderOf(fb);
    if (!a || !b) return false;
    if (!settings_.Collides(a->gameObject().layer, b->gameObject().layer)) return false;
    return !IsIgnored(a, b);
}

void PhysicsWorld::IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore) {
    if (!a || !b) return;
    // Ordering the two pointers gives (a, b) and (b, a) the same key.
    PairKey key{std::min<const Collider2D*>(a, b), std::max<const Collider2D*>(a, b)};
    if (ignore) ignored_.insert(key); else ignored_.erase(key);
    // Refilter makes Box2D ask ShouldCollide again for the contacts of a's fixtures. A contact
    // belongs to both fixtures, so doing one side is enough.
    for (b2Fixture* f : a->fixtures()) f->Refilter();
}

bool PhysicsWorld::IsIgnored(const Collider2D* a, const Collider2D* b) const {
    if (ignored_.empty()) return false;
    return ignored_.count({std::min(a, b), std::max(a, b)}) > 0;
}

void PhysicsWorld::Refilter(GameObject& object) {
    for (Collider2D* c : object.GetComponents<Collider2D>()) {
        for (b2Fixture* f : c->fixtures()) f->Refilter();
    }
}

void PhysicsWorld::AddBody(Rigidbody2D* body) { bodies_.push_back(body); }
void PhysicsWorld::RemoveBody(Rigidbody2D* body) { std::erase(bodies_, body); }
void PhysicsWorld::AddStaticCollider(Collider2D* c) { staticColliders_.push_back(c); }
void PhysicsWorld::RemoveStaticCollider(Collider2D* c) {
    std::erase(staticColliders_, c);
    std::erase_if(ignored_, [c](const PairKey& k) { return k.a == c || k.b == c; });
}

void PhysicsWorld::OnFixtureBegin(b2Fixture* fa, b2Fixture* fb, const Collision2D& forA, const Collision2D& forB) {
    Collider2D* a = ColliderOf(fa);
    Collider2D* b = ColliderOf(fb);
    PairKey key{std::min<const Collider2D*>(a, b), std::max<const Collider2D*>(a, b)};
    auto it = touching_.find(key);
    if (it != touching_.end()) {  // another fixture of the same pair: already touching
        // If two fixtures of one collider touch the other, the count goes 1, 2; their ends bring
        // it to 1, then 0, and only the last one queues an Exit.
        ++it->second.fixtureContacts;
        return;
    }
    Touching t;
    // The key is ordered by address while Box2D's A and B are not, so the sides are swapped where
    // needed: t.a is always key.a, and t.forA is what it receives.
    bool aFirst = key.a == a;
    t.a = aFirst ? a : b;
    t.b = aFirst ? b : a;
    t.forA = aFirst ? forA : forB;
    t.forB = aFirst ? forB : forA;
    t.fixtureContacts = 1;
    // One sensor is enough for a trigger pair. This flag and the contact data are recorded once
    // and reused for the pair's Stay and Exit.
    t.trigger = fa->IsSensor() || fb->IsSensor();
    touching_[key] = t;
    events_.push_back({true, key, t});
}

void PhysicsWorld::OnFixtureEnd(b2Fixture* fa, b2Fixture* fb) {
    Collider2D* a = ColliderOf(fa);
    Collider2D* b = ColliderOf(fb);
    if (!a || !b) return;
    PairKey key{std::min<const Collider2D*>(a, b), std::max<const Collider2D*>(a, b)};
    auto it = touching_.find(key);
    if (it == touching_.end()) return;
    if (--it->second.fixtureContacts > 0) return;
    events_.push_back({false, key, it->second});
    touching_.erase(it);
}

void PhysicsWorld::SyncBodiesFromTransforms() {
    for (Rigidbody2D* rb : bodies_) {
        b2Body* body = rb->body_;
        if (!body) continue;
        Transform& t = rb->transform();
        Vector3 p = t.position();
        float angle = t.rotation() * DEG2RAD;
        b2Vec2 bp = body->GetPosition();
        float ba = body->GetAngle();
        // Code moved the object (or its parent): teleport the body there.
        bool moved = std::abs(bp.x - p.x) > 1e-5f || std::abs(bp.y - p.y) > 1e-5f ||
                     std::abs(math::DeltaAngle(ba * RAD2DEG, angle * RAD2DEG)) > 1e-3f;
        // A pending position is reached by velocity instead of a teleport, so the body meets
        // contacts on its way.
        if (moved && !rb->hasPendingPosition_) body->SetTransform({p.x, p.y}, angle);
        if (rb->hasPendingPosition_) {
            // The speed that covers the distance in one step: 0.2 units with a step of 0.02 s
            // needs 10 units per second. It fits only if Step gets a dt equal to FIXED_DELTA_TIME.
            // The old velocity waits in savedVelocity_ until SyncTransformsFromBodies puts it
            // back.
            Vector2 d = rb->pendingPosition_ - ToVec(body->GetPosition());
            rb->savedVelocity_ = ToVec(body->GetLinearVelocity());
            body->SetLinearVelocity({d.x / Time::FIXED_DELTA_TIME, d.y / Time::FIXED_DELTA_TIME});
        }
        if (rb->hasPendingRotation_) {
            float delta = math::DeltaAngle(body->GetAngle() * RAD2DEG, rb->pendingRotation_);
            rb->savedAngularVelocity_ = body->GetAngularVelocity();
            body->SetAngularVelocity(delta * DEG2RAD / Time::FIXED_DELTA_TIME);
        }
    }
    for (Collider2D* c : staticColliders_) {
        b2Body* body = c->ownStaticBody_;
        if (!body) continue;
        // Unchanged since the body was last placed: nothing to compare.
        Collider2D::Placed chain[Collider2D::PLACED_DEPTH] = {};
        bool shallow = true;
        int depth = 0;
        // Collects the object and its ancestors with their versions, since a moved parent moves
        // the collider too. Unused entries stay zero, so chains of different length compare as
        // different.
        for (const Transform* t = &c->transform(); t; t = t->parent(), ++depth) {
            if (depth == Collider2D::PLACED_DEPTH) {
                // More than PLACED_DEPTH levels do not fit, so such a collider skips the shortcut
                // and has its pose compared at each step.
                shallow = false;
                break;
            }
            chain[depth] = {t, t->version()};
        }
        // The body is part of the test because Refresh replaces it with a new one while the
        // transforms stand still.
        if (shallow && body == c->placedBody_ && std::memcmp(chain, c->placed_, sizeof chain) == 0) continue;
        Vector3 p = c->transform().position();
        float angle = c->transform().rotation() * DEG2RAD;
        b2Vec2 bp = body->GetPosition();
        if (std::abs(bp.x - p.x) > 1e-5f || std::abs(bp.y - p.y) > 1e-5f ||
            std::abs(math::DeltaAngle(body->GetAngle() * RAD2DEG, angle * RAD2DEG)) > 1e-3f) {
            body->SetTransform({p.x, p.y}, angle);
        }
        if (shallow) {
            std::memcpy(c->placed_, chain, sizeof chain);
            c->placedBody_ = body;
        }
    }
}

void PhysicsWorld::SyncTransformsFromBodies() {
    // Parents first, so a child body's local pose is computed against its parent's new pose.
    for (Rigidbody2D* rb : bodies_) {
        b2Body* body = rb->body_;
        if (!body || body->GetType() == b2_staticBody || !rb->simulated) continue;
        bool movedThisStep = rb->hasPendingPosition_ || rb->hasPendingRotation_;
        if (rb->hasPendingPosition_) {
            // The velocity set for the move was only a means; without this the body would drift on
            // past its target.
            body->SetLinearVelocity({rb->savedVelocity_.x, rb->savedVelocity_.y});
            rb->hasPendingPosition_ = false;
        }
        if (rb->hasPendingRotation_) {
            body->SetAngularVelocity(rb->savedAngularVelocity_);
            rb->hasPendingRotation_ = false;
        }
        // A kinematic body that nothing moves is carried by its transform (a turret on its
        // hull): writing its old pose back would leave it behind its moving parent.
        bool moving = body->GetType() != b2_kinematicBody || movedThisStep ||
                      body->GetLinearVelocity().LengthSquared() > 0 || body->GetAngularVelocity() != 0;
        if (!moving) continue;
        Transform& t = rb->transform();
        b2Vec2 p = body->GetPosition();
        t.SetPosition({p.x, p.y, t.position().z});
        t.SetRotation(body->GetAngle() * RAD2DEG);
    }
}

void PhysicsWorld::Step(float dt) {
    // The order matters: the step must start from the poses set by code, and the results may be
    // written back only afterwards. 8 and 3 are Box2D's velocity and position iterations. Contacts
    // found here stay queued until DeliverContacts.
    SyncBodiesFromTransforms();
    world_->Step(dt, 8, 3);
    SyncTransformsFromBodies();
}

// Tells one side of a pair. Phase 0 is Enter, 1 is Stay and 2 is Exit. The collider's object hears
// it first, then the object of its Rigidbody2D when that is another one, so a collider on a child
// also reaches the scripts on the body.
void PhysicsWorld::Deliver(Collider2D* self, const Collision2D* collision, Collider2D* other, int phase,
                           bool trigger) {
    if (!self || self->destroyed()) return;
    GameObject* receivers[2] = {&self->gameObject(), nullptr};
    if (Rigidbody2D* rb = self->attachedRigidbody(); rb && &rb->gameObject() != receivers[0]) {
        receivers[1] = &rb->gameObject();
    }
    Collision2D c;
    if (collision) {
        // A copy, because the pointers to the other side are cleared when it is gone; a collision
        // Exit caused by destruction still arrives, without them.
        c = *collision;
        if (!other || other->destroyed()) {
            c.collider = nullptr;
            c.gameObject = nullptr;
            c.rigidbody = nullptr;
        }
    }
    for (GameObject* o : receivers) {
        if (!o || o->destroyed()) continue;
        std::vector<Component*> comps;
        // Copied first, since a callback may add or remove components while this loop runs.
        for (auto& comp : o->components()) comps.push_back(comp.get());
        Handle<Collider2D> selfHandle(self);
        for (Component* comp : comps) {
            if (comp->destroyed() || !comp->isActiveAndEnabled()) continue;
            if (trigger) {
                // Trigger callbacks take a reference, so they are skipped once the other collider
                // is gone, even for Exit.
                if (!other || other->destroyed()) continue;
                if (phase == 0) comp->OnTriggerEnter2D(*other);
                else if (phase == 1) comp->OnTriggerStay2D(*other);
                else comp->OnTriggerExit2D(*other);
            } else {
                if (phase == 0) comp->OnCollisionEnter2D(c);
                else if (phase == 1) comp->OnCollisionStay2D(c);
                else comp->OnCollisionExit2D(c);
            }
            // The callback may have destroyed self; the remaining components are then not told.
            if (!selfHandle) return;
        }
    }
}

void PhysicsWorld::DeliverContacts() {
    std::vector<Event> events;
    // Callbacks can destroy fixtures and so queue new events. Those land in the emptied events_
    // and wait for the next call, leaving this loop's list alone.
    events.swap(events_);
    std::set<PairKey> begunNow;
    for (Event& e : events) {
        int phase = e.begin ? 0 : 2;
        // Pairs that got an Enter in this call get no Stay until the next one.
        if (e.begin) begunNow.insert(e.key);
        Deliver(e.data.a.Get(), &e.data.forA, e.data.b.Get(), phase, e.data.trigger);
        Deliver(e.data.b.Get(), &e.data.forB, e.data.a.Get(), phase, e.data.trigger);
    }
    // Stay, every step, for each pair that was already touching before this step.
    std::vector<Touching> stays;
    for (auto& [key, t] : touching_) {
        // Copied because a callback that destroys a collider can erase from touching_ during
        // delivery.
        if (!begunNow.count(key)) stays.push_back(t);
    }
    for (Touching& t : stays) {
        if (!t.a || !t.b) continue;
        Deliver(t.a.Get(), &t.forA, t.b.Get(), 1, t.trigger);
        Deliver(t.b.Get(), &t.forB, t.a.Get(), 1, t.trigger);
    }
}

namespace {

// The return value steers Box2D's ray: -1 passes over the fixture, 1 keeps the full length, and a
// fraction cuts the ray there, so from then on only nearer fixtures are reported.
class RayCollector : public b2RayCastCallback {
public:
    RayCollector(LayerMask mask, bool hitTriggers, bool all) : mask_(mask), hitTriggers_(hitTriggers), all_(all) {}
    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
        Collider2D* c = ColliderOf(f);
        if (!c || c->destroyed() || !mask_.Contains(c->gameObject().layer)) return -1;  // ignore
        if (f->IsSensor() && !hitTriggers_) return -1;
        RaycastHit2D hit;
        hit.collider = c;
        hit.rigidbody = c->attachedRigidbody();
        hit.point = ToVec(point);
        hit.normal = ToVec(normal);
        hit.fraction = fraction;
        hits.push_back(hit);
        return all_ ? 1.0f : fraction;  // clip to the nearest, or keep going for all
    }
    std::vector<RaycastHit2D> hits;

private:
    LayerMask mask_;
    bool hitTriggers_, all_;
};

}  // namespace

std::vector<RaycastHit2D> PhysicsWorld::RaycastAll(Vector2 origin, Vector2 direction, float distance, LayerMask mask,
                                                   bool hitTriggers) const {
    Vector2 dir = direction.Normalized();
    if (distance <= 0 || dir.SqrLength() == 0) return {};
    Vector2 end = origin + dir * distance;
    RayCollector collector(mask, hitTriggers, true);
    world_->RayCast(&collector, {origin.x, origin.y}, {end.x, end.y});
    auto& hits = collector.hits;
    // Box2D reports fixtures in no set order; sorting puts the nearest first, so the hit kept
    // below for a collider is its nearest.
    std::sort(hits.begin(), hits.end(), [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
    // One hit per collider (a collider may be several fixtures).
    std::vector<RaycastHit2D> unique;
    for (auto& h : hits) {
        bool seen = std::any_of(unique.begin(), unique.end(), [&](const RaycastHit2D& u) { return u.collider == h.collider; });
        if (!seen) {
            // dir has length 1, so a fraction of 0.25 on a ray of 8 is a distance of 2.
            h.distance = h.fraction * distance;
            unique.push_back(h);
        }
    }
    return unique;
}

RaycastHit2D PhysicsWorld::Raycast(Vector2 origin, Vector2 direction, float distance, LayerMask mask,
                                   bool hitTriggers) const {
    Vector2 dir = direction.Normalized();
    if (distance <= 0 || dir.SqrLength() == 0) return {};
    Vector2 end = origin + dir * distance;
    RayCollector collector(mask, hitTriggers, false);
    world_->RayCast(&collector, {origin.x, origin.y}, {end.x, end.y});
    RaycastHit2D best;
    for (auto& h : collector.hits) {
        // Clipping does not remove hits collected before a nearer one was found, so the smallest
        // fraction is picked here.
        if (!best || h.fraction < best.fraction) best = h;
    }
    if (best) best.distance = best.fraction * distance;
    return best;
}

namespace {
class AabbCollector : public b2QueryCallback {
public:
    explicit AabbCollector(std::function<bool(b2Fixture*)> accept) : accept_(std::move(accept)) {}
    bool ReportFixture(b2Fixture* f) override {
        // Box2D reports by bounding box alone; accept_ makes the real test. A collider with
        // several fixtures is added once, and returning true keeps the query going.
        if (accept_(f)) {
            Collider2D* c = ColliderOf(f);
            if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        }
        return true;
    }
    std::vector<Collider2D*> found;

private:
    std::function<bool(b2Fixture*)> accept_;
};
}  // namespace

namespace {
// The first collider the query meets that holds the point: the query stops there.
class FirstAtPoint : public b2QueryCallback {
public:
    FirstAtPoint(b2Vec2 point, LayerMask mask) : point_(point), mask_(mask) {}
    bool ReportFixture(b2Fixture* f) override {
        Collider2D* c = ColliderOf(f);
        // True means go on to the next fixture. Where colliders overlap, the one returned depends
        // on Box2D's tree order, not on distance or age.
        if (!c || c->destroyed() || !mask_.Contains(c->gameObject().layer) || !f->TestPoint(point_)) return true;
        found = c;
        return false;
    }
    Collider2D* found = nullptr;

private:
    b2Vec2 point_;
    LayerMask mask_;
};
}  // namespace

Collider2D* PhysicsWorld::OverlapPoint(Vector2 point, LayerMask mask) const {
    FirstAtPoint q({point.x, point.y}, mask);
    b2AABB box;
    // The tiny box only finds candidates; TestPoint in the collector decides with the exact shape.
    box.lowerBound = {point.x - 0.001f, point.y - 0.001f};
    box.upperBound = {point.x + 0.001f, point.y + 0.001f};
    world_->QueryAABB(&q, box);
    return q.found;
}

std::vector<Collider2D*> PhysicsWorld::OverlapCircleAll(Vector2 center, float radius, LayerMask mask) const {
    b2CircleShape circle;
    circle.m_radius = radius;
    b2Transform at({center.x, center.y}, b2Rot(0));
    AabbCollector q([&](b2Fixture* f) {
        Collider2D* c = ColliderOf(f);
        if (!c || c->destroyed() || !mask.Contains(c->gameObject().layer)) return false;
        for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) {
            // Tests the true shape against the circle, so a collider whose bounding box alone
            // reaches into the area is left out. Sensors are not filtered, so triggers are
            // returned too.
            if (b2TestOverlap(f->GetShape(), child, &circle, 0, f->GetBody()->GetTransform(), at)) return true;
        }
        return false;
    });
    b2AABB box;
    box.lowerBound = {center.x - radius, center.y - radius};
    box.upperBound = {center.x + radius, center.y + radius};
    world_->QueryAABB(&q, box);
    return q.found;
}

}  // namespace engine
