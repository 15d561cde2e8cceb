#pragma once
// A line or paragraph of text in DejaVu Sans. Template fields:
//   text        UTF-8; with richText, <color=#RRGGBBAA>…</color> (or #RRGGBB) colours a part
//   fontSize    canvas units (scaled with the canvas)
//   color, bold
//   alignment   "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
//               "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"
//   wrap        break lines at the rectangle's width
//   shadow      a dark drop shadow for text over the map
//   raycastTarget (default false for text)

#include <string>

#include "platform/engine/ui/Graphic.h"

namespace engine {

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }
    std::string text;
    float fontSize = 24;
    bool bold = false;
    std::string alignment = "MiddleCenter";
    bool richText = true;
    bool wrap = true;
    bool shadow = false;

    // -1, 0, 1: left/center/right and bottom/middle/top parts of `alignment`.
    int HorizontalAlign() const;
    int VerticalAlign() const;
};

}  // namespace engine
