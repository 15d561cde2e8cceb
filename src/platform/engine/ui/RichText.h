#pragma once
// Splits text with <color=#RRGGBB(AA)>…</color> tags into coloured runs (nesting allowed).
// Anything that is not a well-formed colour tag is kept as ordinary text, so a player's
// "<3" shows as typed.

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

}  // namespace engine::ui
