#pragma once
// What a component learns about a contact. Delivered after the physics step.

#include <vector>

#include "platform/engine/Math.h"

namespace engine {

class Collider2D;
class Rigidbody2D;
class GameObject;

struct ContactPoint2D {
    Vector2 point;
    // Points from the other collider toward the receiver's collider.
    Vector2 normal;
};

struct Collision2D {
    Collider2D* collider = nullptr;       // the other collider
    Collider2D* otherCollider = nullptr;  // the receiver's own collider
    Rigidbody2D* rigidbody = nullptr;     // the other body (null for a bodiless static collider)
    GameObject* gameObject = nullptr;     // the other collider's object
    // Velocity of the other body minus the receiver's, at the moment the contact began.
    Vector2 relativeVelocity;
    std::vector<ContactPoint2D> contacts;
};

struct RaycastHit2D {
    Collider2D* collider = nullptr;  // null when nothing was hit
    Rigidbody2D* rigidbody = nullptr;
    Vector2 point;
    Vector2 normal;
    float distance = 0;
    float fraction = 0;
    explicit operator bool() const { return collider != nullptr; }
};

}  // namespace engine
