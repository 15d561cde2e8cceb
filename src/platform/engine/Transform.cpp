/*
 * Keeps the tree of transforms and converts between local and world values. Only local position,
 * rotation and scale are stored; world values are worked out through the parents on each call, so
 * moving a parent moves its descendants without writing to them. Touch therefore counts a change
 * on the changed transform alone, not on its children. A parent's child list and the child's
 * parent pointer must change together, which SetParent and DetachFromParent take care of.
 */
#include "platform/engine/Transform.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

namespace engine {

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[index];
}

// Walks down one name at a time and takes the first child that matches, without going back to try
// a later sibling of the same name.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty() && current) {
        size_t slash = path.find_first_of("/\\");
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Skips empty names, so "/a//b" finds the same object as "a/b".
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (Transform* child : current->children_) {
            if (child->owner_.name == part) {
                next = child;
                break;
            }
        }
        current = next;
    }
    // A path that is empty or only separators never leaves the start, which counts as not found.
    return const_cast<Transform*>(current == this ? nullptr : current);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    const auto& siblings = parent_->children_;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    // Clamped after the removal, when the list is one shorter: in A, B, C, moving A to 5 gives 2
    // and the order B, C, A.
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
    owner_.scene().NoteChange(&parent_->owner_);  // the drawing order of the interface
}

// Only unlinks the two sides; SetParent does the touching and the scene notes.
void Transform::DetachFromParent() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
    if (parent == parent_) return;
    for (Transform* p = parent; p; p = p->parent_) {
        if (p == this) return;  // would make a cycle
    }
    // The world values must be read while the old parent is still linked. World scale is not kept:
    // the local scale stays as it is and takes on the new parent's.
    Vector3 worldPos = position();
    float worldRot = rotation();
    // Must come before the detach, which clears parent_.
    if (parent_) owner_.scene().NoteChange(&parent_->owner_);
    DetachFromParent();
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (keepWorld) {
        SetPosition(worldPos);
        SetRotation(worldRot);
    }
    Touch();
    owner_.RefreshActivity();
    owner_.ForgetLayout();
    owner_.scene().NoteChange(&owner_);  // activity in the hierarchy may differ under the new parent
}

Vector3 Transform::position() const {
    if (!parent_) return localPosition_;
    Vector2 xy = parent_->TransformPoint(localPosition_.xy());
    return {xy.x, xy.y, parent_->position().z + localPosition_.z};
}

void Transform::SetPosition(Vector3 world) {
    if (!parent_) {
        localPosition_ = world;
    } else {
        Vector2 xy = parent_->InverseTransformPoint(world.xy());
        // Depth is only added along the chain, never scaled or rotated: under a parent at z 2,
        // world z 5 is stored as 3.
        localPosition_ = {xy.x, xy.y, world.z - parent_->position().z};
    }
    Touch();
}

float Transform::rotation() const {
    float r = localRotation_;
    for (const Transform* p = parent_; p; p = p->parent_) r += p->localRotation_;
    return math::Repeat(r, 360.0f);
}

void Transform::SetRotation(float worldDegrees) {
    float parentRot = parent_ ? parent_->rotation() : 0.0f;
    // With the parent at 350 degrees, a world angle of 10 gives -340, stored as 20.
    localRotation_ = math::Repeat(worldDegrees - parentRot, 360.0f);
    Touch();
}

// Multiplies the scales axis by axis and ignores rotation, so it is not exact under a rotated
// parent with unequal scales.
Vector2 Transform::lossyScale() const {
    Vector2 s = localScale_;
    for (const Transform* p = parent_; p; p = p->parent_) {
        s.x *= p->localScale_.x;
        s.y *= p->localScale_.y;
    }
    return s;
}

// Scales, rotates, then moves, and passes the result up to the parent as a point in its space.
Vector2 Transform::TransformPoint(Vector2 local) const {
    Vector2 scaled{local.x * localScale_.x, local.y * localScale_.y};
    Vector2 p = math::Rotate(scaled, localRotation_) + localPosition_.xy();
    return parent_ ? parent_->TransformPoint(p) : p;
}

// Undoes TransformPoint in reverse order, starting from the outermost parent.
Vector2 Transform::InverseTransformPoint(Vector2 world) const {
    Vector2 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    p = math::Rotate(p - localPosition_.xy(), -localRotation_);
    // An axis scaled to 0 has no inverse, so it answers 0 instead of dividing by zero.
    return {localScale_.x != 0 ? p.x / localScale_.x : 0, localScale_.y != 0 ? p.y / localScale_.y : 0};
}

}  // namespace engine
