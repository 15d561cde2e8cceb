/*
 * Wraps one Box2D body for a game object: Awake builds it from the fields, enabling and disabling
 * switch it in and out of the simulation, and OnDestroy removes it. Queries read the live Box2D
 * state, with angles turned into degrees, and fall back to zero, the transform or the mass field
 * while body_ is null; forces are then dropped. MovePosition and MoveRotation only record a target
 * and wake the body, while the velocity setters act on it at once.
 */
#include "platform/engine/physics/Rigidbody2D.h"

#include <box2d/box2d.h>

#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/physics/Collider2D.h"
#include "platform/engine/physics/PhysicsWorld.h"

namespace engine {

TANKS_COMPONENT(Rigidbody2D) {
    fields.Add("bodyType", &Rigidbody2D::bodyType);
    fields.Add("mass", &Rigidbody2D::mass);
    fields.Add("linearDrag", &Rigidbody2D::linearDrag);
    fields.Add("angularDrag", &Rigidbody2D::angularDrag);
    fields.Add("simulated", &Rigidbody2D::simulated);
    fields.Add("fixedRotation", &Rigidbody2D::fixedRotation);
    fields.Add("isBullet", &Rigidbody2D::isBullet);
}

namespace {
b2BodyType ToB2(RigidbodyType t) {
    switch (t) {
        case RigidbodyType::Dynamic: return b2_dynamicBody;
        case RigidbodyType::Kinematic: return b2_kinematicBody;
        case RigidbodyType::Static: return b2_staticBody;
    }
    return b2_dynamicBody;
}
}  // namespace

void Rigidbody2D::Awake() { CreateBody(); }

void Rigidbody2D::CreateBody() {
    if (body_) return;
    PhysicsWorld& world = scene().physics();
    b2BodyDef def;
    def.type = ToB2(bodyType);
    Vector3 p = transform().position();
    def.position = {p.x, p.y};
    def.angle = transform().rotation() * DEG2RAD;
    def.linearDamping = linearDrag;
    def.angularDamping = angularDrag;
    def.fixedRotation = fixedRotation;
    def.bullet = isBullet;
    def.enabled = simulated;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    body_ = world.world().CreateBody(&def);
    world.AddBody(this);
    ApplyMass();
}

void Rigidbody2D::DestroyBody() {
    if (!body_) return;
    // Colliders attached to this body lose their fixtures with it.
    for (Collider2D* c : gameObject().GetComponentsInChildren<Collider2D>(true)) {
        // A child collider may belong to a nested body, so only those attached here let go, and
        // they must do so before Box2D frees the fixtures along with the body.
        if (c->attachedTo_ == this) c->DestroyFixtures();
    }
    PhysicsWorld& world = scene().physics();
    world.RemoveBody(this);
    world.world().DestroyBody(body_);
    body_ = nullptr;
}

void Rigidbody2D::ApplyMass() {
    if (!body_ || body_->GetType() != b2_dynamicBody) return;
    // Recomputes mass, centre and inertia from the current fixtures, since an earlier call has
    // overwritten them. With a mass field of 10 and shapes weighing 4 with inertia 2, the scale is
    // 2.5 and the inertia becomes 5; the centre stays where the shapes put it.
    body_->ResetMassData();
    b2MassData md;
    body_->GetMassData(&md);
    float target = mass > 0 ? mass : 1.0f;
    if (md.mass > 0 && body_->GetFixtureList()) {
        float scale = target / md.mass;
        // I is about the body origin; scaling it keeps the shape's mass distribution.
        md.I *= scale;
        md.mass = target;
    } else {
        // With no shape mass to scale, the inertia is half the mass: mass 3 gives 1.5.
        md.mass = target;
        md.center = {0, 0};
        md.I = target * 0.5f;
    }
    body_->SetMassData(&md);
}

void Rigidbody2D::OnEnable() {
    if (!body_) CreateBody();
    body_->SetEnabled(simulated);
}

void Rigidbody2D::OnDisable() {
    if (body_) body_->SetEnabled(false);
}

void Rigidbody2D::OnDestroy() { DestroyBody(); }

Vector2 Rigidbody2D::velocity() const {
    if (!body_) return {};
    b2Vec2 v = body_->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(Vector2 v) {
    if (body_) body_->SetLinearVelocity({v.x, v.y});
}

float Rigidbody2D::angularVelocity() const { return body_ ? body_->GetAngularVelocity() * RAD2DEG : 0.0f; }

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    if (body_) body_->SetAngularVelocity(degreesPerSecond * DEG2RAD);
}

Vector2 Rigidbody2D::position() const {
    if (!body_) return transform().position().xy();
    b2Vec2 p = body_->GetPosition();
    return {p.x, p.y};
}

float Rigidbody2D::rotation() const {
    // Box2D's angle keeps growing over full turns, so 450 degrees is reported as 90.
    return body_ ? math::Repeat(body_->GetAngle() * RAD2DEG, 360.0f) : transform().rotation();
}

float Rigidbody2D::Mass() const { return body_ ? body_->GetMass() : mass; }

void Rigidbody2D::AddForce(Vector2 force, ForceMode mode) {
    if (!body_) return;
    // The final true wakes a sleeping body. Box2D ignores forces on bodies that are not dynamic.
    if (mode == ForceMode::Force) body_->ApplyForceToCenter({force.x, force.y}, true);
    else body_->ApplyLinearImpulseToCenter({force.x, force.y}, true);
}

void Rigidbody2D::AddRelativeForce(Vector2 localForce, ForceMode mode) {
    AddForce(math::Rotate(localForce, rotation()), mode);
}

void Rigidbody2D::AddForceAtPosition(Vector2 force, Vector2 worldPoint, ForceMode mode) {
    if (!body_) return;
    if (mode == ForceMode::Force) body_->ApplyForce({force.x, force.y}, {worldPoint.x, worldPoint.y}, true);
    else body_->ApplyLinearImpulse({force.x, force.y}, {worldPoint.x, worldPoint.y}, true);
}

void Rigidbody2D::AddTorque(float torque, ForceMode mode) {
    if (!body_) return;
    if (mode == ForceMode::Force) body_->ApplyTorque(torque, true);
    else body_->ApplyAngularImpulse(torque, true);
}

void Rigidbody2D::MoveRotation(float degrees) {
    hasPendingRotation_ = true;
    pendingRotation_ = degrees;
    if (body_) body_->SetAwake(true);
}

void Rigidbody2D::MovePosition(Vector2 worldPosition) {
    hasPendingPosition_ = true;
    pendingPosition_ = worldPosition;
    if (body_) body_->SetAwake(true);
}

void Rigidbody2D::SetSimulated(bool value) {
    simulated = value;
    // Turning simulation on while the component is disabled only stores the flag; OnEnable applies
    // it later.
    if (body_) body_->SetEnabled(value && isActiveAndEnabled());
}

void Rigidbody2D::SetBodyType(RigidbodyType type) {
    bodyType = type;
    if (!body_) return;
    // SetType makes Box2D recompute the mass from the fixtures, so the mass field has to be
    // applied again afterwards.
    body_->SetType(ToB2(type));
    ApplyMass();
}

Vector2 Rigidbody2D::GetPointVelocity(Vector2 worldPoint) const {
    if (!body_) return {};
    // Includes the spin: a body turning in place at 2 radians per second moves a point 3 units
    // from its centre of mass at 6 units per second.
    b2Vec2 v = body_->GetLinearVelocityFromWorldPoint({worldPoint.x, worldPoint.y});
    return {v.x, v.y};
}

}  // namespace engine
