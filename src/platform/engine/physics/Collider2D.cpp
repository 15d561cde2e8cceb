/*
 * Turns collider components into Box2D fixtures and takes them away again. Enabling a collider
 * builds its shapes in the object's own frame, moves them into the frame of the body that will
 * carry them, and creates the fixtures there; disabling or destroying it undoes that. The carrier
 * is either an active Rigidbody2D found on the object or above it, or a static body the collider
 * owns, never both, and teardown follows whichever was used. Shape, offset, friction and
 * bounciness are copied at creation, so a later change needs Refresh.
 */
#include "platform/engine/physics/Collider2D.h"

#include <algorithm>

#include <box2d/box2d.h>

#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/engine/physics/PhysicsWorld.h"
#include "platform/engine/physics/Rigidbody2D.h"

namespace engine {

TANKS_COMPONENT(BoxCollider2D) {
    fields.Add("isTrigger", &BoxCollider2D::isTrigger);
    fields.Add("offset", &BoxCollider2D::offset);
    fields.Add("friction", &BoxCollider2D::friction);
    fields.Add("bounciness", &BoxCollider2D::bounciness);
    fields.Add("size", &BoxCollider2D::size);
}

TANKS_COMPONENT(CircleCollider2D) {
    fields.Add("isTrigger", &CircleCollider2D::isTrigger);
    fields.Add("offset", &CircleCollider2D::offset);
    fields.Add("friction", &CircleCollider2D::friction);
    fields.Add("bounciness", &CircleCollider2D::bounciness);
    fields.Add("radius", &CircleCollider2D::radius);
}

TANKS_COMPONENT(PolygonCollider2D) {
    fields.Add("isTrigger", &PolygonCollider2D::isTrigger);
    fields.Add("offset", &PolygonCollider2D::offset);
    fields.Add("friction", &PolygonCollider2D::friction);
    fields.Add("bounciness", &PolygonCollider2D::bounciness);
    fields.Add("points", &PolygonCollider2D::points);
}

// A body marked destroyed is reported as none here, yet attachedTo_ keeps pointing to it until
// DestroyFixtures has run.
Rigidbody2D* Collider2D::attachedRigidbody() const {
    if (attachedTo_ && !attachedTo_->destroyed()) return attachedTo_;
    return nullptr;
}

void Collider2D::OnEnable() { CreateFixtures(); }
void Collider2D::OnDisable() { DestroyFixtures(); }
void Collider2D::OnDestroy() { DestroyFixtures(); }

void Collider2D::Refresh() {
    if (!isActiveAndEnabled()) return;
    DestroyFixtures();
    CreateFixtures();
}

void Collider2D::SetTrigger(bool trigger) {
    isTrigger = trigger;
    for (b2Fixture* f : fixtures_) f->SetSensor(trigger);
}

void Collider2D::CreateFixtures() {
    if (!fixtures_.empty()) return;
    PhysicsWorld& world = scene().physics();
    Rigidbody2D* rb = gameObject().GetComponentInParent<Rigidbody2D>();
    // A disabled Rigidbody2D counts as none, so the collider falls back to a static body of its
    // own.
    if (rb && !rb->isActiveAndEnabled()) rb = nullptr;
    b2Body* body = nullptr;
    if (rb) {
        // The collider can be enabled before its Rigidbody2D has made a body, so the body is made
        // on demand.
        if (!rb->body()) rb->CreateBody();
        body = rb->body();
        attachedTo_ = rb;
    } else {
        b2BodyDef def;
        def.type = b2_staticBody;
        Vector3 p = transform().position();
        def.position = {p.x, p.y};
        def.angle = transform().rotation() * DEG2RAD;
        ownStaticBody_ = world.world().CreateBody(&def);
        body = ownStaticBody_;
        // Registered so that SyncBodiesFromTransforms moves the static body when the object moves.
        world.AddStaticCollider(this);
    }

    // Pose of this collider's object in the body's frame.
    Vector2 at{0, 0};
    float angle = 0;
    if (rb && &rb->gameObject() != &gameObject()) {
        at = rb->transform().InverseTransformPoint(transform().position().xy());
        angle = math::DeltaAngle(rb->transform().rotation(), transform().rotation());
    }
    std::vector<std::unique_ptr<b2Shape>> shapes;
    BuildShapes(shapes, transform().lossyScale());
    for (auto& shape : shapes) {
        if (shape->GetType() == b2Shape::e_polygon) {
            auto* poly = static_cast<b2PolygonShape*>(shape.get());
            b2Vec2 pts[b2_maxPolygonVertices];
            for (int i = 0; i < poly->m_count; ++i) {
                // Turn first, then shift: with the collider at (0, 2) and turned 90 degrees in the
                // body's frame, the vertex (1, 0) goes to (0, 1) and ends at (0, 3).
                Vector2 v = math::Rotate({poly->m_vertices[i].x, poly->m_vertices[i].y}, angle) + at;
                pts[i] = {v.x, v.y};
            }
            // Set is called again rather than writing m_vertices, because the edge normals and the
            // centroid have to follow the new points.
            poly->Set(pts, poly->m_count);
        } else if (shape->GetType() == b2Shape::e_circle) {
            auto* circle = static_cast<b2CircleShape*>(shape.get());
            Vector2 c = math::Rotate({circle->m_p.x, circle->m_p.y}, angle) + at;
            circle->m_p = {c.x, c.y};
        }
        b2FixtureDef fd;
        fd.shape = shape.get();
        fd.density = 1;
        fd.friction = friction;
        fd.restitution = bounciness;
        fd.isSensor = isTrigger;
        fd.userData.pointer = reinterpret_cast<uintptr_t>(this);
        // CreateFixture clones the shape, so the local one may go at the end of this function.
        fixtures_.push_back(body->CreateFixture(&fd));
    }
    if (rb) rb->ApplyMass();
}

void Collider2D::DestroyFixtures() {
    PhysicsWorld& world = scene().physics();
    if (ownStaticBody_) {
        world.RemoveStaticCollider(this);
        world.world().DestroyBody(ownStaticBody_);
        ownStaticBody_ = nullptr;
    } else if (attachedTo_ && attachedTo_->body()) {
        // Reached only while the body still exists; if it went first, its fixtures went with it
        // and the pointers are just dropped below.
        for (b2Fixture* f : fixtures_) attachedTo_->body()->DestroyFixture(f);
        if (!attachedTo_->destroyed()) attachedTo_->ApplyMass();
    }
    fixtures_.clear();
    attachedTo_ = nullptr;
}

bool Collider2D::OverlapPoint(Vector2 p) const {
    for (b2Fixture* f : fixtures_) {
        if (f->TestPoint({p.x, p.y})) return true;
    }
    return false;
}

void BoxCollider2D::BuildShapes(std::vector<std::unique_ptr<b2Shape>>& out, Vector2 scale) const {
    auto shape = std::make_unique<b2PolygonShape>();
    // A width of 2 at scale -1.5 gives a half width of 1.5. The floor of 0.005 keeps a flat box
    // from becoming a degenerate polygon.
    float hx = std::max(0.005f, std::abs(size.x * scale.x) * 0.5f);
    float hy = std::max(0.005f, std::abs(size.y * scale.y) * 0.5f);
    shape->SetAsBox(hx, hy, {offset.x * scale.x, offset.y * scale.y}, 0);
    out.push_back(std::move(shape));
}

void CircleCollider2D::BuildShapes(std::vector<std::unique_ptr<b2Shape>>& out, Vector2 scale) const {
    auto shape = std::make_unique<b2CircleShape>();
    // A circle cannot become an ellipse, so the larger scale wins: radius 0.5 at scale (1, 3)
    // gives 1.5.
    shape->m_radius = std::max(0.005f, radius * std::max(std::abs(scale.x), std::abs(scale.y)));
    shape->m_p = {offset.x * scale.x, offset.y * scale.y};
    out.push_back(std::move(shape));
}

void PolygonCollider2D::BuildShapes(std::vector<std::unique_ptr<b2Shape>>& out, Vector2 scale) const {
    if (points.size() < 3 || points.size() > static_cast<size_t>(b2_maxPolygonVertices)) {
        Log::Error(gameObject().Path() + ": PolygonCollider2D needs 3 to " +
                   std::to_string(b2_maxPolygonVertices) + " points; using a unit box");
        auto shape = std::make_unique<b2PolygonShape>();
        shape->SetAsBox(0.5f * scale.x, 0.5f * scale.y);
        out.push_back(std::move(shape));
        return;
    }
    auto shape = std::make_unique<b2PolygonShape>();
    b2Vec2 pts[b2_maxPolygonVertices];
    for (size_t i = 0; i < points.size(); ++i) {
        // The offset is added before scaling: point 1 with offset 0.5 at scale 2 lands at 3.
        pts[i] = {(points[i].x + offset.x) * scale.x, (points[i].y + offset.y) * scale.y};
    }
    shape->Set(pts, static_cast<int>(points.size()));
    out.push_back(std::move(shape));
}

}  // namespace engine
