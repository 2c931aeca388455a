/*
 * Plays a match by looking at the live scene frame after frame and tapping what NextMatchTapTarget
 * offers. PlayMatch first waits for the Gameplay scene with both singletons set, then loops until
 * a result panel or the named object shows. It keeps the player's waiting text current, so a
 * timeout says how far it got.
 */
#include "client/match/PlayMatchStep.h"

#include <string>

#include "client/match/GameplayManager.h"
#include "client/match/HokmGameplayUI.h"
#include "client/match/TapPoint.h"
#include "client/script/ScriptPlayer.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/ui/Button.h"

namespace client::match {

namespace {

constexpr double kDefaultSeconds = 600;
const char* const kSuitOperations[4] = {"SelectHokmClubs", "SelectHokmDiamonds", "SelectHokmHearts",
                                        "SelectHokmSpades"};

bool InMatch(script::ScriptPlayer& p) {
    return p.Scenes().ActiveScene().Name() == "Gameplay" && HokmGameplayUI::Instance && GameplayManager::Instance;
}

bool Ended() {
    GameplayManager* m = GameplayManager::Instance;
    return m && ((m->winObject && m->winObject->ActiveInHierarchy()) ||
                 (m->loseObject && m->loseObject->ActiveInHierarchy()));
}

}  // namespace

engine::SceneObject* NextMatchTapTarget() {
    if (!HokmGameplayUI::Instance) return nullptr;
    HokmGameplayUI& view = *HokmGameplayUI::Instance;
    // The panel goes before the hand: while it is active, no card is offered. With an empty hand
    // suit 0 is used, giving "Panel/SelectHokmClubs"; otherwise GetCardSuit indexes the table
    // directly and must stay within 0 to 3, in the table's order.
    if (view.hakemChooseHokmRoot && view.hakemChooseHokmRoot->ActiveInHierarchy()) {
        int suit = view.myHandCards.empty() ? 0 : HokmGameplayUI::GetCardSuit(view.myHandCards.front().cardId);
        return view.hakemChooseHokmRoot->Find(std::string("Panel/") + kSuitOperations[suit]);
    }
    for (const HandCardView& card : view.myHandCards)
        if (card.button && card.button->IsInteractable()) return card.cardObject;
    return nullptr;
}

namespace {

engine::Routine PlayMatch(script::ScriptPlayer& p, const script::ScriptStep& step) {
    double seconds = kDefaultSeconds;
    // Parse has already refused a first argument that is not a finite, non-negative number, so the
    // result is not tested here.
    if (!step.args.empty()) script::ScriptPlayer::ParseNumber(step.args[0], seconds);
    p.SetTimeout(seconds);
    std::function<bool()> inMatch = [&p] {
        p.SetWaitingFor("the match scene \"Gameplay\" (active scene: \"" + p.Scenes().ActiveScene().Name() + "\")");
        return InMatch(p);
    };
    if (!inMatch()) co_await engine::WaitUntil(inMatch);
    // With a name, the step ends as soon as that object is seen (the match goes on).
    std::string until = step.args.size() > 1 ? step.args[1] : "";
    // Without a name this stays false, and the result panels or leaving the scene end the loop.
    auto seen = [&p, until] {
        engine::SceneObject* o = until.empty() ? nullptr : p.FindTarget(until);
        return o && p.WhyNotVisible(o).empty();
    };
    int taps = 0;
    while (!Ended() && !seen()) {
        if (!InMatch(p)) {
            p.Fail("the match scene was left before the match ended");
            co_return;
        }
        p.SetWaitingFor((until.empty() ? std::string("the win or lose panel") : "\"" + until + "\" to be seen") + " (" +
                        std::to_string(taps) + " taps so far)");
        engine::ui::Vector2 point;
        // When TapPoint finds no reachable point, nothing is tapped and the target is looked up
        // afresh next frame.
        if (engine::SceneObject* target = NextMatchTapTarget(); target && TapPoint(p.Scenes(), target, point)) {
            co_await p.Tap(point);
            ++taps;
        }
        // Yields even when nothing was tapped; without it the loop would spin inside one frame and
        // the scene could never change.
        co_await engine::NextFrame();
    }
}

}  // namespace

void RegisterPlayMatchStep() { script::ScriptPlayer::RegisterStep("play-match", PlayMatch); }

}  // namespace client::match
