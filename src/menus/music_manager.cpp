/*
 * Loads the two stored volumes, shows them on the sliders and sets them on the audio sources.
 * OnCreated fills in missing values before OnFirstFrame reads them, applies them and connects the
 * sliders. From then on a slider move goes through its listener to a change handler, which saves
 * that one value and sets both volumes again.
 */
#include "menus/music_manager.h"

#include "engine/Component.h"
#include "engine/ObjectMap.h"
#include "engine/PreferencesStore.h"
#include "engine/ui/AudioSource.h"
#include "engine/ui/Slider.h"

namespace menus {

engine::PreferencesStore* music_manager::Store() const {
    return store ? store : engine::PreferencesStore::Current();
}

// Gives full volume, 1, when there is no store or the key was never written.
float music_manager::Stored(const char* key) const {
    engine::PreferencesStore* s = Store();
    return s && s->HasKey(key) ? s->GetFloat(key, 1) : 1.0f;
}

void music_manager::Save(const char* key, float v) {
    if (engine::PreferencesStore* s = Store()) s->SetFloat(key, v);
}

// Writes only missing keys, so a volume chosen earlier survives.
void music_manager::OnCreated() {
    engine::PreferencesStore* s = Store();
    if (!s) return;
    if (!s->HasKey(MusicKey)) s->SetFloat(MusicKey, 1);
    if (!s->HasKey(SoundKey)) s->SetFloat(SoundKey, 1);
}

void music_manager::OnFirstFrame() {
    float m = Stored(MusicKey);
    float s = Stored(SoundKey);
    // Without notifying: setting the sliders here must not write the store.
    if (music_slider) music_slider->SetValueWithoutNotify(m);
    if (sound_slider) sound_slider->SetValueWithoutNotify(s);
    ApplyVolumes(m, s);
    // The listeners capture the id, not this, so a call made after the manager is gone finds
    // nothing and does nothing.
    uint64_t self = Id();
    if (music_slider) {
        musicSliderId_ = music_slider->Id();
        music_slider->onValueChanged.AddListener([self](float v) {
            if (auto* me = dynamic_cast<music_manager*>(engine::Component::FindById(self))) me->OnMusicSliderChanged(v);
        });
    }
    if (sound_slider) {
        soundSliderId_ = sound_slider->Id();
        sound_slider->onValueChanged.AddListener([self](float v) {
            if (auto* me = dynamic_cast<music_manager*>(engine::Component::FindById(self))) me->OnSoundSliderChanged(v);
        });
    }
    _initialized = true;
}

void music_manager::OnRemoved() {
    // The sliders belong to this manager's settings panel: their only listeners are ours.
    for (uint64_t id : {musicSliderId_, soundSliderId_}) {
        if (auto* slider = dynamic_cast<engine::ui::Slider*>(engine::Component::FindById(id)))
            slider->onValueChanged.RemoveAllListeners();
    }
}

// The factor touches only what is played: a music value of 0.8 plays at 0.4 in the match scene
// while 0.8 stays stored.
void music_manager::ApplyVolumes(float m, float s) {
    float factor = name_scene == MatchSceneName ? 0.5f : 1.0f;
    if (music) music->SetVolume(m * factor);
    for (engine::ui::AudioSource* source : sound) {
        if (source) source->SetVolume(s * factor);
    }
}

void music_manager::OnMusicSliderChanged(float v) {
    if (!_initialized) return;
    Save(MusicKey, v);
    // Only one slider moved, so the other volume comes from the store.
    ApplyVolumes(v, Stored(SoundKey));
}

void music_manager::OnSoundSliderChanged(float v) {
    if (!_initialized) return;
    Save(SoundKey, v);
    ApplyVolumes(Stored(MusicKey), v);
}

void music_manager::RemapReferences(const engine::ObjectMap& map) {
    music_slider = map.Map(music_slider);
    sound_slider = map.Map(sound_slider);
    music = map.Map(music);
    // Taken by reference, so the vector's own entries are replaced.
    for (auto& s : sound) s = map.Map(s);
}

}  // namespace menus
