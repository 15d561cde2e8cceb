#pragma once
// The chat box on screen (the battle's or the lobby's), through which chat lines reach it.
// A chat box registers itself with its engine when it starts and clears the registration when
// it goes away; a line for a missing chat box is dropped.

#include "platform/engine/Engine.h"
#include "platform/engine/Handle.h"

class chatMsg;

struct ChatBox {
    engine::Handle<chatMsg> MSGbox;

    static ChatBox& Of(engine::Engine& engine) { return engine.Context<ChatBox>(); }
};
