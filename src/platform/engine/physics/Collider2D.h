#pragma once
// Colliders: box, circle and polygon shapes on an object, attached to the nearest
// Rigidbody2D up the hierarchy, or to a static body of their own when there is none.
// A trigger reports overlaps (OnTrigger...) instead of colliding.

#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

class b2Fixture;
class b2Body;
class b2Shape;

namespace engine {

class Rigidbody2D;

class Collider2D : public Component {
public:
    bool isTrigger = false;
    Vector2 offset;
    float friction = 0.4f;
    float bounciness = 0;

    Rigidbody2D* attachedRigidbody() const;
    // World-space point test.
    bool OverlapPoint(Vector2 worldPoint) const;
    void SetTrigger(bool trigger);

    const std::vector<b2Fixture*>& fixtures() const { return fixtures_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Rebuilds the fixtures (after the shape, the offset or the attachment changed).
    void Refresh();

protected:
    // Shapes in the local frame of the collider's object (scaled), before placing on the body.
    virtual void BuildShapes(std::vector<std::unique_ptr<b2Shape>>& out, Vector2 scale) const = 0;

private:
    friend class PhysicsWorld;
    friend class Rigidbody2D;
    void CreateFixtures();
    void DestroyFixtures();

    std::vector<b2Fixture*> fixtures_;
    b2Body* ownStaticBody_ = nullptr;
    // The transforms up the tree and their versions when the static body was last placed: while
    // they stand, the body is where the object is (most never move).
    struct Placed {
        const Transform* transform;
        uint64_t version;  // wide, so the pair has no padding to compare
    };
    static constexpr int PLACED_DEPTH = 4;
    Placed placed_[PLACED_DEPTH] = {};
    const b2Body* placedBody_ = nullptr;
    Rigidbody2D* attachedTo_ = nullptr;
};

class BoxCollider2D : public Collider2D {
public:
    Vector2 size{1, 1};

protected:
    void BuildShapes(std::vector<std::unique_ptr<b2Shape>>& out, Vector2 scale) const override;
};

class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;

protected:
    void BuildShapes(std::vector<std::unique_ptr<b2Shape>>& out, Vector2 scale) const override;
};

// A convex polygon of up to 8 points in local coordinates, counter-clockwise.
class PolygonCollider2D : public Collider2D {
public:
    std::vector<Vector2> points;

protected:
    void BuildShapes(std::vector<std::unique_ptr<b2Shape>>& out, Vector2 scale) const override;
};

}  // namespace engine
