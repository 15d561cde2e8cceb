#pragma once
// The shown lines of the kill feed and the chat: instances of a line template under a parent,
// oldest first, each gone after its lifetime, stacked from the top of the parent.

#include <string>
#include <vector>

#include "platform/engine/Handle.h"

namespace engine {
class GameObject;
class Scene;
class Text;
}  // namespace engine

struct StackedLines {
    static constexpr float LINE_LIFETIME = 7.0f;

    // Instantiates `templatePath` under `parent` (destroyed after LINE_LIFETIME); null (logged
    // by the resources) when the template is missing.
    static engine::GameObject* Add(engine::Scene& scene, const std::string& templatePath, engine::GameObject& parent,
                                   std::vector<engine::Handle<engine::GameObject>>& lines);
    // Forgets lines that expired, destroys the oldest while more than `keep` are listed, and
    // places the rest one under another.
    static void Trim(engine::Scene& scene, std::vector<engine::Handle<engine::GameObject>>& lines, size_t keep);
    // The text of child `index` of a line (null when the line has no such Text).
    static engine::Text* TextAt(engine::GameObject& line, size_t index);
};
