/*
 * Measures the angle between two vectors and blends two colours.
 */
#include "platform/engine/Math.h"

namespace engine {

float Vector2::Angle(Vector2 a, Vector2 b) {
    float denom = std::sqrt(a.SqrLength() * b.SqrLength());
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the cosine slightly past 1, where acos would return NaN.
    float c = math::Clamp(Dot(a, b) / denom, -1.0f, 1.0f);
    return std::acos(c) * RAD2DEG;
}

Color Color::Lerp(Color a, Color b, float t) {
    t = math::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

}  // namespace engine
