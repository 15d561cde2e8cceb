#include "hangar/BattleLauncher.h"

#include "account/AppState.h"
#include "account/User.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ui/Operations.h"
#include "platform/engine/ui/Text.h"

TANKS_COMPONENT(BattleLauncher) { fields.Add("PlayerText", &BattleLauncher::PlayerText); }
TANKS_OPERATIONS(BattleLauncher) { ops.Add("StartTraining", &BattleLauncher::StartTraining); }

void BattleLauncher::Start() {
    if (!PlayerText) return;
    const auto& user = AppState::currentUser;
    PlayerText->text = user ? user->name + "   золото " + std::to_string(user->Gold()) + "   серебро " +
                                  std::to_string(user->Silver()) + "   кубки " + std::to_string(user->Cups())
                            : std::string();
}

void BattleLauncher::StartTraining() { engine().LoadScene(TRAINING_SCENE); }
