#pragma once
// The match's sounds, on one audio source. Tells apart, for each card played
// to the table, an ordinary card, a lead in trump and a trump played on a
// non-trump lead (a cut). One per match scene; Instance is the live one
// (nullptr when none). Main loop only.
#include "engine/Component.h"
#include "engine/ui/AudioDevice.h"

namespace engine::ui {
class AudioSource;
}  // namespace engine::ui

namespace client::match {

class HokmGameplayAudio : public engine::CopyableComponent<HokmGameplayAudio> {
public:
    static HokmGameplayAudio* Instance;

    engine::ui::AudioSource* source = nullptr;  // taken from (or added to) the object when unset
    engine::ui::AudioClip hakemCardRevealClip;
    engine::ui::AudioClip dealCardClip;
    engine::ui::AudioClip cardPlayedClip;
    engine::ui::AudioClip leadWithHokmClip;
    engine::ui::AudioClip cutWithHokmClip;
    engine::ui::AudioClip invalidCardClickClip;
    engine::ui::AudioClip trickCollectClip;
    engine::ui::AudioClip finalWinClip;
    engine::ui::AudioClip finalLoseClip;
    float volume = 1;

    int currentTrickCardCount = 0;
    int currentLeadSuit = -1;

    void PlayHakemCardReveal() { Play(hakemCardRevealClip); }
    void PlayDealCard() { Play(dealCardClip); }
    void PlayInvalidCardClick() { Play(invalidCardClickClip); }
    void PlayCardToGround(int cardId);
    void PlayTrickCollect();
    void PlayFinalResult(bool iWon) { Play(iWon ? finalWinClip : finalLoseClip); }
    void ResetTrickAudioState();

    // The suit of a card for sound purposes: id / 13, -1 for a negative id.
    static int SoundSuit(int cardId) { return cardId >= 0 ? cardId / 13 : -1; }

    void OnCreated() override;
    void OnRemoved() override;

private:
    void Play(const engine::ui::AudioClip& clip);
};

}  // namespace client::match
