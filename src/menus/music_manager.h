#pragma once
// The two volumes of the app, music and sounds, kept in the preferences store
// under "music_value" and "sound_value" (0..1, default 1) and applied to this
// scene's music source and sound sources; both are halved in the match scene
// (name_scene "game_play"). One per scene that plays sound; all share the two
// stored values. The sliders, when present, show and change them.
//
// Lives with its scene; main loop only. Pointers are scene references, not
// owned; absent ones are skipped.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace engine {
class PreferencesStore;
}  // namespace engine

namespace engine::ui {
class AudioSource;
class Slider;
}  // namespace engine::ui

namespace menus {

class music_manager : public engine::CopyableComponent<music_manager> {
public:
    static constexpr const char* MusicKey = "music_value";
    static constexpr const char* SoundKey = "sound_value";
    static constexpr const char* MatchSceneName = "game_play";

    engine::ui::Slider* music_slider = nullptr;
    engine::ui::Slider* sound_slider = nullptr;
    engine::ui::AudioSource* music = nullptr;
    std::vector<engine::ui::AudioSource*> sound;
    std::string name_scene;
    // The store used; the process's store when null (no store: volumes 1, nothing kept).
    engine::PreferencesStore* store = nullptr;
    bool _initialized = false;

    void OnMusicSliderChanged(float v);
    void OnSoundSliderChanged(float v);
    // Applies the two volumes to the sources, halved in the match scene.
    void ApplyVolumes(float m, float s);

    void OnCreated() override;
    void OnFirstFrame() override;
    void OnRemoved() override;
    void RemapReferences(const engine::ObjectMap& map) override;

private:
    engine::PreferencesStore* Store() const;
    float Stored(const char* key) const;
    void Save(const char* key, float v);
    // Ids of the sliders connected on the first frame (0 = none), checked
    // before disconnecting, as a slider may be removed first.
    uint64_t musicSliderId_ = 0;
    uint64_t soundSliderId_ = 0;
};

}  // namespace menus
