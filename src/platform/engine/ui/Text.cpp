/*
 * Reads the two halves of the alignment name independently, the horizontal part from its end and
 * the vertical part from its start.
 */
#include "platform/engine/ui/Text.h"

#include "platform/engine/ComponentType.h"

namespace engine {

TANKS_COMPONENT(Text) {
    fields.Add("text", &Text::text);
    fields.Add("fontSize", &Text::fontSize);
    fields.Add("color", &Text::color);
    fields.Add("bold", &Text::bold);
    fields.Add("alignment", &Text::alignment);
    fields.Add("richText", &Text::richText);
    fields.Add("wrap", &Text::wrap);
    fields.Add("shadow", &Text::shadow);
    fields.Add("raycastTarget", &Text::raycastTarget);
}

// "UpperRight" gives 1 here and 1 from VerticalAlign; a name that matches neither ending counts as
// centred.
int Text::HorizontalAlign() const {
    if (alignment.ends_with("Left")) return -1;
    if (alignment.ends_with("Right")) return 1;
    return 0;
}

int Text::VerticalAlign() const {
    if (alignment.starts_with("Upper")) return 1;
    if (alignment.starts_with("Lower")) return -1;
    return 0;
}

}  // namespace engine
