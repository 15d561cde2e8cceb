/*
 * Registers the step's fields by name, so that a step template's data can fill them; each string
 * repeats its member's spelling, lower-case "image" included, and has to match the data.
 */
#include "hangar/StepController.h"

#include "platform/engine/ComponentType.h"

TANKS_COMPONENT(StepController) {
    fields.Add("Title", &StepController::Title);
    fields.Add("Count", &StepController::Count);
    fields.Add("IsGold", &StepController::IsGold);
    fields.Add("IsSilver", &StepController::IsSilver);
    fields.Add("IsTank", &StepController::IsTank);
    fields.Add("IsRank", &StepController::IsRank);
    fields.Add("image", &StepController::image);
    fields.Add("GoldOrSilverCount", &StepController::GoldOrSilverCount);
    fields.Add("Tank", &StepController::Tank);
}
