#pragma once
// The menu's profile summary: name, coins, gems, trophies, level and the
// level bar with its caption, read from the profile holder whenever they
// change. Without a profile holder the labels keep their texts.
// Scene object; pointers are scene references, each optional. Main loop only.
#include <string>

#include "engine/Component.h"

namespace engine::ui {
class Slider;
class Text;
}  // namespace engine::ui

namespace account {

class ProfileHeader : public engine::CopyableComponent<ProfileHeader> {
public:
    engine::ui::Text* username = nullptr;
    engine::ui::Text* coins = nullptr;
    engine::ui::Text* gems = nullptr;
    engine::ui::Text* trophies = nullptr;
    engine::ui::Text* level = nullptr;
    engine::ui::Text* hpText = nullptr;
    engine::ui::Slider* hpBar = nullptr;

    void Refresh();
    void OnCreated() override { Refresh(); }
    void OnFrame() override { Refresh(); }
};

}  // namespace account
