#pragma once
// The menu's profile summary: name, coins, gems, trophies, level and the
// level bar with its caption, read from the profile holder whenever they
// change. Without a profile holder the labels keep their texts.
// Scene object; pointers are scene references, each optional. Main loop only.
#include <string>

#include "engine/Component.h"

namespace engine {
class Slider;
class Text;
}  // namespace engine

namespace account {

class ProfileHeader : public engine::CopyableComponent<ProfileHeader> {
public:
    engine::Text* username = nullptr;
    engine::Text* coins = nullptr;
    engine::Text* gems = nullptr;
    engine::Text* trophies = nullptr;
    engine::Text* level = nullptr;
    engine::Text* hpText = nullptr;
    engine::Slider* hpBar = nullptr;

    void Refresh();
    void OnCreated() override { Refresh(); }
    void OnFrame() override { Refresh(); }
};

}  // namespace account
