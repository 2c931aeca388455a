#pragma once
namespace server {

// One entry of the matchmaker's test-bot list: each enabled entry seats one
// bot in every new room.
struct TestBotPlayerConfig {
    bool enabled = false;
};

}  // namespace server
