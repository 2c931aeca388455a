/*
 * The newest component becomes the shared instance, and removing an older one leaves it in place;
 * without a source or clip a click is silent.
 */
#include "client/match/ButtonSoundManager.h"

#include "engine/SceneObject.h"
#include "engine/ui/AudioSource.h"

namespace client::match {

ButtonSoundManager* ButtonSoundManager::instance = nullptr;

void ButtonSoundManager::OnCreated() {
    instance = this;
    if (!source) source = Object()->GetComponent<engine::ui::AudioSource>();
}

void ButtonSoundManager::OnRemoved() {
    if (instance == this) instance = nullptr;
}

void ButtonSoundManager::PlayClickSound() {
    if (source && source->clip) source->Play();
}

}  // namespace client::match
