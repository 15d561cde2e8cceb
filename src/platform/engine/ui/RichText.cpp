/*
 * Cuts marked-up text into runs of one colour in a single pass from left to right. ParseRichText
 * gathers characters in a buffer and keeps the open colours on a stack with the base colour at the
 * bottom; "a<color=#FF0000>b</color>c" gives the three runs a, b and c. StripRichText joins the
 * runs of that same parser, and EscapeRichText writes the two entities the parser turns back.
 */
#include "platform/engine/ui/RichText.h"

#include "platform/engine/Fields.h"

namespace engine::ui {

std::vector<TextRun> ParseRichText(const std::string& text, Color base, bool richText) {
    std::vector<TextRun> runs;
    if (!richText) {
        runs.push_back({text, base});
        return runs;
    }
    std::vector<Color> stack{base};
    std::string current;
    // Must run before the stack changes, because the buffered text takes the colour on top. Empty
    // text makes no run.
    auto flush = [&] {
        if (!current.empty()) runs.push_back({current, stack.back()});
        current.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            if (text.compare(i, 7, "<color=") == 0) {
                size_t close = text.find('>', i);
                Color c;
                if (close != std::string::npos) {
                    std::string value = text.substr(i + 7, close - i - 7);
                    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                        value = value.substr(1, value.size() - 2);
                    // When this or the search for '>' fails, control drops to the plain copy at
                    // the end of the loop, and the '<' is kept as text.
                    if (ParseHexColor(value, c)) {
                        flush();
                        // The alpha is multiplied by the base's, not by the enclosing tag's, so
                        // nested tags do not fade each other: 0.5 over a base of 0.5 gives 0.25 at
                        // any depth.
                        c.a *= base.a;
                        stack.push_back(c);
                        i = close + 1;
                        continue;
                    }
                }
            } else if (text.compare(i, 8, "</color>") == 0 && stack.size() > 1) {
                // Reached only while a tag is open, so the base colour is never popped.
                flush();
                stack.pop_back();
                i += 8;
                continue;
            }
        } else if (text[i] == '&') {
            if (text.compare(i, 4, "&lt;") == 0) {
                current += '<';
                i += 4;
                continue;
            }
            if (text.compare(i, 5, "&amp;") == 0) {
                current += '&';
                i += 5;
                continue;
            }
        }
        current += text[i++];
    }
    flush();
    return runs;
}

std::string StripRichText(const std::string& text) {
    std::string out;
    for (auto& r : ParseRichText(text, Color::White())) out += r.text;
    return out;
}

std::string EscapeRichText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else out += c;
    }
    return out;
}

}  // namespace engine::ui
