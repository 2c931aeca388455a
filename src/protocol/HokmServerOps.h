#pragma once
// The match server's side of the commands: where a player object on the
// server hands them, one hook per command record of HokmCalls.h (made from
// HOKM_COMMANDS), with the player object that received it. A server
// overrides the commands it serves; the rest are dropped, as they are where
// no match server runs. The join values a command carries (name, character,
// account, token) are already stored on the player object when its hook runs.
#include "protocol/HokmCalls.h"

namespace protocol {

class HokmPlayer;

class HokmServerOps {
public:
    virtual ~HokmServerOps() = default;

#define HOKM_SERVER_COMMAND_HOOK(Command) \
    virtual void On(HokmPlayer& player, const Command& command) { (void)player, (void)command; }
    HOKM_COMMANDS(HOKM_SERVER_COMMAND_HOOK)
#undef HOKM_SERVER_COMMAND_HOOK
};

}  // namespace protocol
