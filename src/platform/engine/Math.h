/*
 * Provides value types for points, directions and colours, and free functions for clamping,
 * blending and turning. The angle functions build on each other: Repeat wraps into one turn,
 * DeltaAngle makes that a signed shortest turn, and MoveTowardsAngle and LerpAngle step along it.
 * UpVector and AngleOfUp convert between an angle and a direction, and undo each other up to whole
 * turns and rounding.
 */
#pragma once
// Small vector, colour and angle helpers shared by the engine and the game.
// Angles are degrees; z rotation is counter-clockwise and 0 points up (+y).

#include <algorithm>
#include <cmath>

namespace engine {

constexpr float PI = 3.14159265358979f;
constexpr float DEG2RAD = PI / 180.0f;
constexpr float RAD2DEG = 180.0f / PI;

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Compares the components exactly, with no tolerance for rounding.
    constexpr bool operator==(const Vector2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
    constexpr float SqrLength() const { return x * x + y * y; }
    Vector2 Normalized() const {
        float l = Length();
        // A vector too short to have a reliable direction gives (0, 0) instead of a division by
        // almost zero, so callers can't count on length 1.
        return l > 1e-6f ? Vector2{x / l, y / l} : Vector2{};
    }
    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).Length(); }
    // Unsigned angle between two directions, degrees in [0, 180].
    static float Angle(Vector2 a, Vector2 b);
    // Unlike math::Lerp and Color::Lerp, t is not clamped: t = 1.5 goes half the distance past b.
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Not explicit, so a Vector2 can be passed where a Vector3 is expected, with z = 0.
    constexpr Vector3(Vector2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
    constexpr Vector2 xy() const { return {x, y}; }
    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr bool operator==(const Vector3&) const = default;
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Length(); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static Color Lerp(Color a, Color b, float t);
};

namespace math {

// If lo is greater than hi, the result is hi.
inline float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// x modulo length, always in [0, length).
inline float Repeat(float x, float length) {
    // floor rounds down for negative x too: Repeat(-30, 360) is -30 + 360 = 330. A tiny negative x
    // can round up to exactly `length`, which the next line turns into 0.
    float r = x - std::floor(x / length) * length;
    return r >= length ? 0.0f : r;
}
// Shortest signed angle from `current` to `target`, degrees in (-180, 180].
inline float DeltaAngle(float current, float target) {
    // From 10 to 350 the wrapped difference is 340, so the result is -20. From 350 to 10 it is 20.
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}
inline float MoveTowards(float current, float target, float maxDelta) {
    // Landing exactly on the target avoids overshooting: 9 toward 10 by 3 gives 10, not 12.
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
// Turns `current` toward `target` along the shorter way by at most maxDelta degrees.
inline float MoveTowardsAngle(float current, float target, float maxDelta) {
    float d = DeltaAngle(current, target);
    // Returns `target` as given, not current + d, so the value can jump by a whole turn on
    // arrival: 350 toward 10 by 15 gives 365, and the next step gives 10.
    if (-maxDelta < d && d < maxDelta) return target;
    return MoveTowards(current, current + d, maxDelta);
}
// The result is not wrapped: halfway from 350 to 10 is 360.
inline float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
// Rotation of (0, 1) by `degrees` counter-clockwise.
inline Vector2 UpVector(float degrees) {
    float r = degrees * DEG2RAD;
    return {-std::sin(r), std::cos(r)};
}
inline Vector2 Rotate(Vector2 v, float degrees) {
    float r = degrees * DEG2RAD, c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
// Rotation in degrees that points "up" along `dir`.
inline float AngleOfUp(Vector2 dir) { return std::atan2(-dir.x, dir.y) * RAD2DEG; }

}  // namespace math
}  // namespace engine
