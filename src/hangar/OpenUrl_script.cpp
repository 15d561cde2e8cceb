#include "hangar/OpenUrl_script.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/SystemBrowser.h"
#include "platform/engine/ui/Operations.h"

TANKS_COMPONENT(OpenUrl_script) {
    fields.Add("url", &OpenUrl_script::url);
}
TANKS_OPERATIONS(OpenUrl_script) {
    ops.Add("OpenGroupPage", &OpenUrl_script::OpenGroupPage);
}

void OpenUrl_script::OpenGroupPage() {
    engine::SystemBrowser::Of(engine()).Open(url);
}
