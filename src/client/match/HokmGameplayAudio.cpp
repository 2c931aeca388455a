/*
 * Chooses and plays the match's sounds, keeping a card count and lead suit for the current trick.
 * PlayCardToGround must be called once per card in play order, and PlayTrickCollect then resets
 * both values so the next card counts as a lead.
 */
#include "client/match/HokmGameplayAudio.h"

#include "engine/SceneObject.h"
#include "engine/ui/AudioSource.h"
#include "protocol/GameplayLoadData.h"

namespace client::match {

HokmGameplayAudio* HokmGameplayAudio::Instance = nullptr;

void HokmGameplayAudio::OnCreated() {
    Instance = this;
    if (!source) source = Object()->GetComponent<engine::ui::AudioSource>();
    // A source is added only when none was assigned or found, so the rest of the class has one to
    // play on.
    if (!source) source = Object()->AddComponent<engine::ui::AudioSource>();
    source->playOnEnable = false;
}

void HokmGameplayAudio::OnRemoved() {
    if (Instance == this) Instance = nullptr;
}

void HokmGameplayAudio::Play(const engine::ui::AudioClip& clip) {
    // One-shots layer, so a new sound never cuts one still playing.
    if (clip && source) source->PlayOneShot(clip, volume);
}

void HokmGameplayAudio::PlayCardToGround(int cardId) {
    int s = SoundSuit(cardId);
    int h = protocol::GameplayLoadData::hokmSuit;
    if (currentTrickCardCount == 0) {
        currentTrickCardCount = 1;
        currentLeadSuit = s;
        Play(s == h ? leadWithHokmClip : cardPlayedClip);
        return;
    }
    ++currentTrickCardCount;
    // A trump counts as a cut only when the lead was another suit. With trump 2, card 30 (30 / 13
    // = 2) on a suit 0 lead is a cut, but on a suit 2 lead it sounds ordinary. The h >= 0 test
    // rules out cuts while no trump is set.
    bool cut = h >= 0 && s == h && s != currentLeadSuit;
    Play(cut ? cutWithHokmClip : cardPlayedClip);
}

void HokmGameplayAudio::PlayTrickCollect() {
    Play(trickCollectClip);
    ResetTrickAudioState();
}

void HokmGameplayAudio::ResetTrickAudioState() {
    currentTrickCardCount = 0;
    currentLeadSuit = -1;
}

}  // namespace client::match
