/*
 * Compares each match score with the last one and shows a timed won or lost banner when exactly
 * one side gained one round.
 */
#include "client/match/RoundResultBanner.h"

#include "engine/ObjectMap.h"
#include "engine/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace client::match {

void RoundResultBanner::OnMatchScore(int own, int enemy) {
    // From 1:0, a score of 1:1 is a lost round, while 2:1 or a repeated 1:0 shows nothing.
    bool won = own == own_ + 1 && enemy == enemy_;
    bool lost = enemy == enemy_ + 1 && own == own_;
    own_ = own;
    enemy_ = enemy;
    if (won || lost) Show(won);
}

void RoundResultBanner::Show(bool won) {
    if (!banner) return;
    if (text) text->text = won ? WonText : LostText;
    if (background) background->color = won ? wonColour : lostColour;
    banner->SetActive(true);
    // An earlier timer left running would hide the new banner too soon.
    if (!timer_.Empty()) StopRoutine(timer_);
    timer_ = StartRoutine(HideLater());
}

engine::Routine RoundResultBanner::HideLater() {
    co_await engine::Wait(seconds);
    if (banner) banner->SetActive(false);
}

void RoundResultBanner::RemapReferences(const engine::ObjectMap& map) {
    banner = map.Map(banner);
    text = map.Map(text);
    background = map.Map(background);
}

}  // namespace client::match
