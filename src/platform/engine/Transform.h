#pragma once
// Position, z rotation (degrees, counter-clockwise) and scale of a scene object, relative to its
// parent. World values are derived through the parent chain. z is the depth: the game reads it
// to tell hull-level from turret-level shots, the renderer ignores it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"

namespace engine {

class GameObject;

class Transform {
public:
    // `moves` (the scene's count of transform changes) grows with every change of this one.
    explicit Transform(GameObject& owner, uint64_t* moves = nullptr) : owner_(owner), moves_(moves) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner_; }
    Transform* parent() const { return parent_; }
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    // Direct child by name, or a path of names separated by '/' ("Slider/TankHPText").
    Transform* Find(std::string_view path) const;

    // Reparents; keepWorld keeps the world position and rotation (as the engine usually does).
    void SetParent(Transform* parent, bool keepWorld = true);
    // Place among the parent's children, which is also the interface drawing order (later
    // siblings draw over earlier ones). A root object answers 0 and ignores the setter; an
    // index past the end moves the object last.
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);

    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p) { localPosition_ = p; Touch(); }
    float localRotation() const { return localRotation_; }
    // Stored and reported in [0, 360), as the engine reports local angles.
    void SetLocalRotation(float degrees) { localRotation_ = math::Repeat(degrees, 360.0f); Touch(); }
    Vector2 localScale() const { return localScale_; }
    void SetLocalScale(Vector2 s) { localScale_ = s; Touch(); }

    Vector3 position() const;
    void SetPosition(Vector3 world);
    // World z rotation in degrees, normalised into [0, 360) as the engine reports it.
    float rotation() const;
    void SetRotation(float worldDegrees);
    Vector2 lossyScale() const;

    // Unit vectors of the object's own axes in world space: up is local +y.
    Vector2 up() const { return math::UpVector(rotation()); }
    Vector2 right() const { return math::Rotate({1, 0}, rotation()); }

    Vector2 TransformPoint(Vector2 local) const;
    Vector2 InverseTransformPoint(Vector2 world) const;
    Vector2 TransformDirection(Vector2 local) const { return math::Rotate(local, rotation()); }
    Vector2 InverseTransformDirection(Vector2 world) const {
        return math::Rotate(world, -rotation());
    }

    // Grows on every change of this transform; a physics body uses it to notice teleports.
    uint32_t version() const { return version_; }

private:
    friend class GameObject;
    friend class Scene;
    void Touch() {
        ++version_;
        if (moves_) ++*moves_;
    }
    void DetachFromParent();

    GameObject& owner_;
    uint64_t* moves_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_;
    float localRotation_ = 0;
    Vector2 localScale_{1, 1};
    uint32_t version_ = 0;
};

}  // namespace engine
