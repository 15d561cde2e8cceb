#pragma once
// A 2D rigid body. Colliders on this object and on its children (down to the next body) are
// attached to it. After each physics step the object's transform follows the body; moving the
// transform by code teleports the body.

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

class b2Body;

namespace engine {

enum class RigidbodyType { Dynamic = 0, Kinematic = 1, Static = 2 };
enum class ForceMode { Force = 0, Impulse = 1 };

class Rigidbody2D : public Component {
public:
    // --- fields ---
    RigidbodyType bodyType = RigidbodyType::Dynamic;
    float mass = 1;           // kg; the colliders' shapes set the inertia
    float linearDrag = 0;     // linear damping
    float angularDrag = 0.05f;
    bool simulated = true;
    bool fixedRotation = false;
    bool isBullet = false;    // continuous collision for fast movers

    // --- run time ---
    Vector2 velocity() const;
    void SetVelocity(Vector2 v);
    float angularVelocity() const;  // degrees per second
    void SetAngularVelocity(float degreesPerSecond);
    Vector2 position() const;
    float rotation() const;  // degrees
    float Mass() const;

    // Forces accumulate until the next physics step (then they are cleared), so a force added
    // once per frame acts on one step whatever the frame rate. Impulses change velocity at once.
    void AddForce(Vector2 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vector2 localForce, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vector2 force, Vector2 worldPoint, ForceMode mode = ForceMode::Force);
    void AddTorque(float torque, ForceMode mode = ForceMode::Force);
    // Turns the body to `degrees` during the next step (it can be blocked by contacts).
    void MoveRotation(float degrees);
    // Moves the body to `worldPosition` during the next step.
    void MovePosition(Vector2 worldPosition);
    void SetSimulated(bool value);
    void SetBodyType(RigidbodyType type);
    bool isKinematic() const { return bodyType == RigidbodyType::Kinematic; }
    void SetKinematic(bool kinematic) { SetBodyType(kinematic ? RigidbodyType::Kinematic : RigidbodyType::Dynamic); }

    Vector2 GetRelativeVector(Vector2 local) const { return math::Rotate(local, rotation()); }
    Vector2 GetPointVelocity(Vector2 worldPoint) const;

    b2Body* body() const { return body_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    friend class Collider2D;
    void CreateBody();
    void DestroyBody();
    void ApplyMass();

    b2Body* body_ = nullptr;
    uint32_t syncedVersion_ = 0;
    bool hasPendingRotation_ = false;
    float pendingRotation_ = 0;
    float savedAngularVelocity_ = 0;
    bool hasPendingPosition_ = false;
    Vector2 pendingPosition_;
    Vector2 savedVelocity_;
};

}  // namespace engine
