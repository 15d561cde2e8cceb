#pragma once
// The chat box on screen (the battle's or the lobby's), through which chat lines reach it.
// A chat box registers itself when it starts and clears the registry when it goes away; a
// line for a missing chat box is dropped.

#include "platform/engine/Handle.h"

class chatMsg;

struct ChatBox {
    static inline engine::Handle<chatMsg> MSGbox;
};
