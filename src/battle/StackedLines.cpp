/*
 * Keeps a caller's list of line objects in step with the scene: Add appends a new line, and Trim
 * drops old ones and sets the positions. Add places nothing itself, so Trim has to follow it for
 * the new line to take its place in the stack.
 */
#include "battle/StackedLines.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Text.h"

engine::GameObject* StackedLines::Add(engine::Scene& scene, const std::string& templatePath, engine::GameObject& parent,
                                      std::vector<engine::Handle<engine::GameObject>>& lines) {
    engine::GameObject* line = scene.Instantiate(templatePath, {0, 0, 0}, 0, &parent.transform());
    if (!line) return nullptr;
    scene.Destroy(line, LINE_LIFETIME);
    lines.emplace_back(line);
    return line;
}

void StackedLines::Trim(engine::Scene& scene, std::vector<engine::Handle<engine::GameObject>>& lines, size_t keep) {
    // A line past its lifetime is off the screen: it no longer takes a place.
    std::erase_if(lines, [](const engine::Handle<engine::GameObject>& l) { return !l || l->pendingDestroy(); });
    // The oldest lines stand at the front, so they go first. Empty handles were dropped above, so
    // the layout loop can use each one left.
    while (lines.size() > keep) {
        scene.Destroy(lines.front().Get());
        lines.erase(lines.begin());
    }
    float y = 0;
    for (auto& line : lines) {
        auto* rect = line->GetComponent<engine::RectTransform>();
        if (!rect) continue;
        rect->anchoredPosition.y = -y;
        y += rect->sizeDelta.y;
    }
}

engine::Text* StackedLines::TextAt(engine::GameObject& line, size_t index) {
    const auto& children = line.transform().children();
    if (index >= children.size()) return nullptr;
    return children[index]->gameObject().GetComponent<engine::Text>();
}
