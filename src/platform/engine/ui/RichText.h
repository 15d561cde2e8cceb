#pragma once
// Splits text with <color=#RRGGBB(AA)>…</color> tags into coloured runs (nesting allowed).
// Anything that is not a well-formed colour tag is kept as ordinary text, so a player's
// "<3" shows as typed. "&lt;" and "&amp;" show as '<' and '&': EscapeRichText writes text
// from outside (a player's nick or chat line) so that it can never open or close a tag.

#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace engine::ui {

struct TextRun {
    std::string text;
    Color color;
};

std::vector<TextRun> ParseRichText(const std::string& text, Color base, bool richText = true);
// The text without its tags.
std::string StripRichText(const std::string& text);
// The text with '&' and '<' written as "&amp;" and "&lt;": shown exactly as given, inside
// or outside colour tags.
std::string EscapeRichText(const std::string& text);

}  // namespace engine::ui
