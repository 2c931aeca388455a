/*
 * Compares the length of the animator's current clip with that of the audio clip and sets the
 * source's pitch from the two. This happens once, on the first frame, before playback starts. Each
 * missing piece is logged as an error.
 */
#include "ui/intro_sound.h"

#include "engine/Log.h"
#include "engine/ObjectMap.h"
#include "engine/SceneObject.h"
#include "engine/ui/Animator.h"
#include "engine/ui/AudioSource.h"
#include "ui/NumberText.h"

namespace ui {

void intro_sound::OnFirstFrame() {
    engine::ui::AudioSource* source = Object()->GetComponent<engine::ui::AudioSource>();
    if (!targetAnimator) {
        engine::Log::Error("[intro_sound] The target animation controller is not assigned.");
        return;
    }
    if (!source || !source->clip) {
        engine::Log::Error("[intro_sound] The audio source has no clip.");
        return;
    }
    // Synchronise uses the animator and the clip without testing them, so the checks above must
    // come first.
    Synchronise();
    if (playAudioOnStart) source->Play();
}

void intro_sound::Synchronise() {
    engine::ui::AudioSource* source = Object()->GetComponent<engine::ui::AudioSource>();
    std::vector<engine::ui::AnimatorClipInfo> clips = targetAnimator->GetCurrentClipInfo(animatorLayer);
    if (clips.empty()) {
        engine::Log::Error("[intro_sound] No animation clip was found on the animation controller.");
        return;
    }
    float a = clips[0].length;
    float b = static_cast<float>(source->clip->Length());
    if (b <= 0 || a <= 0) {
        engine::Log::Error("Animation or audio length is invalid.");
        return;
    }
    // Music of 12 s over an animation of 10 s gives pitch 1.2, and 12 / 1.2 = 10 s of playing
    // time.
    float pitch = b / a;
    source->SetPitch(pitch);
    engine::Log::Info("Audio synced. Animation Length: " + ShortestText(a) + " | Audio Length: " + ShortestText(b) +
                      " | Pitch: " + ShortestText(pitch));
}

void intro_sound::RemapReferences(const engine::ObjectMap& map) { targetAnimator = map.Map(targetAnimator); }

}  // namespace ui
