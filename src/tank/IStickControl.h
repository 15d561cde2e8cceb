#pragma once
// What the tank needs of an on-screen joystick: two axes in [-1, 1] and a type ("right" marks
// the right stick). The toolkit's joystick widget implements it; tests use a plain one.

#include <string>

class IStickControl {
public:
    virtual ~IStickControl() = default;
    virtual float Horizontal() const = 0;
    virtual float Vertical() const = 0;
    virtual std::string StickType() const = 0;
};
