/*
 * Adds a line to the kill feed for each reported kill and trims the feed to its limit. ShowKill
 * unpacks the network record and hands it to AddKill, which builds the line from the template
 * through StackedLines and fills in its children by position.
 */
#include "battle/killBarController.h"

#include "battle/StackedLines.h"
#include "battle/TeamRoster.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RichText.h"
#include "platform/engine/ui/Text.h"

TANKS_COMPONENT(killBarController) { fields.Add("prefKillMessage", &killBarController::prefKillMessage); }

void killBarController::ShowKill(const killInfo& info) {
    AddKill(info.srcTankNickName, info.srcTankInMyTeam, info.dstTankNickName);
}

void killBarController::AddKill(const std::string& killer, bool killerInMyTeam, const std::string& victim) {
    engine::GameObject* line = StackedLines::Add(scene(), prefKillMessage, gameObject(), MsgList);
    if (line) {
        // The killer's side alone picks the colour, and the victim's name and the icon take it
        // too: a kill by my team is blue throughout.
        const engine::Color colour = killerInMyTeam ? TeamRoster::blueColor : TeamRoster::redColor;
        // Nick names are the players' own: shown as typed, never read as colour tags.
        if (engine::Text* text = StackedLines::TextAt(*line, 0)) {
            text->text = engine::ui::EscapeRichText(killer);
            text->color = colour;
        }
        if (engine::Text* text = StackedLines::TextAt(*line, 1)) {
            text->text = engine::ui::EscapeRichText(victim);
            text->color = colour;
        }
        const auto& children = line->transform().children();
        // A template with fewer than three children simply has no icon to colour.
        if (children.size() > 2)
            if (auto* icon = children[2]->gameObject().GetComponent<engine::Image>()) icon->color = colour;
    }
    StackedLines::Trim(scene(), MsgList, MAX_LINES);
}
