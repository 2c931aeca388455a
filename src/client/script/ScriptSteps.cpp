// The steps every script can use. Each one is a routine that waits for what
// it needs (and says what that is), then acts as a person would.
#include <fstream>
#include <sstream>

#include "client/script/ScriptPlayer.h"
#include "engine/MainLoop.h"
#include "engine/SceneManager.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"

namespace client::script {

namespace {

// Turns each script command into a coroutine that waits for a condition and then acts through the
// ScriptPlayer. The conditions are lambdas with two jobs: on each check they report through
// SetWaitingFor what is still missing, then say whether the step may go on. Where a step has to
// find an object, the lambda looks it up by name again on each check, so an object destroyed or
// replaced between frames is not held as a stale pointer. A step that cannot succeed calls Fail.
// RegisterBuiltInSteps ties the script words to the routines.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The value starts at 0, so a text for which ParseNumber writes nothing counts as 0 and raises no
// error here.
double Number(const std::string& text) {
    double value = 0;
    ScriptPlayer::ParseNumber(text, value);
    return value;
}

std::string ActiveSceneNote(ScriptPlayer& p) { return " (active scene: " + Quoted(p.Scenes().ActiveScene().Name()) + ")"; }

engine::Routine WaitScene(ScriptPlayer& p, const ScriptStep& step) {
    std::string name = step.args[0];
    // The optional second argument changes the step's time limit, and it has to be set before the
    // wait begins.
    if (step.args.size() > 1) p.SetTimeout(Number(step.args[1]));
    // The name is copied into the lambda because the check runs again in later frames. The first
    // check is made directly, so a scene that is already active costs no wait.
    std::function<bool()> active = [&p, name] {
        p.SetWaitingFor("the scene " + Quoted(name) + ActiveSceneNote(p));
        return p.Scenes().ActiveScene().Name() == name;
    };
    if (!active()) co_await engine::WaitUntil(active);
}

engine::Routine WaitSeconds(ScriptPlayer& p, const ScriptStep& step) {
    double seconds = Number(step.args[0]);
    // The limit grows with the wait, since a long pause would otherwise run into the time limit
    // itself: "wait 90" gets 90 seconds plus the default.
    p.SetTimeout(seconds + ScriptPlayer::kDefaultTimeout);
    p.SetWaitingFor(step.args[0] + " s to pass");
    co_await engine::WaitRealtime(seconds);
}

// Waits until the target is found and a finger at its centre would reach it;
// its centre then.
engine::Routine WaitReachable(ScriptPlayer& p, const std::string& name, engine::ui::Vector2& centre) {
    // centre is captured by reference and belongs to the calling step. That step stays suspended
    // on its co_await until this routine ends, so the reference holds for the whole wait.
    std::function<bool()> ready = [&p, name, &centre] {
        engine::SceneObject* target = p.FindTarget(name);
        if (!target) {
            p.SetWaitingFor("a control with the operation or an object named " + Quoted(name) + ActiveSceneNote(p));
            return false;
        }
        if (std::string why = p.WhyNotReachable(target); !why.empty()) {
            p.SetWaitingFor(Quoted(name) + " to take a finger: " + why + ActiveSceneNote(p));
            return false;
        }
        // The position is taken in the same check that found the target reachable, so the finger
        // goes where the control is now. While ScreenCentre returns false the wait goes on.
        return ScriptPlayer::ScreenCentre(target, centre);
    };
    if (!ready()) co_await engine::WaitUntil(ready);
}

engine::Routine TapStep(ScriptPlayer& p, const ScriptStep& step) {
    engine::ui::Vector2 centre;
    co_await WaitReachable(p, step.args[0], centre);
    co_await p.Tap(centre);
}

engine::ui::InputField* FieldNamed(ScriptPlayer& p, const std::string& name) {
    engine::SceneObject* target = p.FindTarget(name);
    return target ? target->GetComponent<engine::ui::InputField>() : nullptr;
}

engine::Routine TypeStep(ScriptPlayer& p, const ScriptStep& step) {
    std::string name = step.args[0];
    std::string text = step.Rest(1);
    engine::ui::Vector2 centre;
    co_await WaitReachable(p, name, centre);
    // Asked only once the target is reachable, so a null here means the wrong kind of object and
    // not a late one. Failing now gives a clear reason instead of a timeout on the focus below.
    if (!FieldNamed(p, name)) {
        p.Fail(Quoted(name) + " is not an input field");
        co_return;
    }
    co_await p.Tap(centre);
    // The tap alone does not prove that the field listens. Typing waits until the field itself
    // reports the focus, and a field that has vanished counts as not focused.
    std::function<bool()> focused = [&p, name] {
        p.SetWaitingFor("the input field " + Quoted(name) + " to take the focus");
        engine::ui::InputField* field = FieldNamed(p, name);
        return field && field->IsFocused();
    };
    if (!focused()) co_await engine::WaitUntil(focused);
    engine::ui::InputField* field = FieldNamed(p, name);
    // Read after the focus and before typing, because the check below recognises the new text by
    // its difference from this one.
    std::string before = field ? field->GetText() : "";
    p.Type(text);
    std::function<bool()> shown = [&p, name, before, text] {
        engine::ui::InputField* f = FieldNamed(p, name);
        std::string now = f ? f->GetText() : "";
        p.SetWaitingFor("the input field " + Quoted(name) + " to take " + Quoted(text) + " (it holds " + Quoted(now) +
                        ")");
        // Any change is enough, not an exact match, so a field that reformats or shortens its
        // input still passes. With "ab" in the field and "c" typed, "abc" differs from "ab" and
        // the step ends. An empty text changes nothing and so passes at once.
        return now != before || text.empty();
    };
    co_await engine::WaitUntil(shown);
}

engine::Routine SwipeStep(ScriptPlayer& p, const ScriptStep& step) {
    float dx = float(Number(step.args[0]));
    // The drag is centred on the screen. With a width of 1000 and dx = 300 it runs from x = 350 to
    // 650; with dx = -300 it runs from 650 to 350.
    engine::ui::Vector2 from{engine::ui::Screen::Width() / 2.0f - dx / 2, engine::ui::Screen::Height() / 2.0f};
    p.SetWaitingFor("the drag to end");
    co_await p.Drag(from, {from.x + dx, from.y}, 12);
}

engine::Routine DragStep(ScriptPlayer& p, const ScriptStep& step) {
    engine::ui::Vector2 from;
    co_await WaitReachable(p, step.args[0], from);
    // The two numbers are offsets from the centre of the target, not screen positions, and the end
    // point is not clamped to the screen.
    engine::ui::Vector2 to{from.x + float(Number(step.args[1])), from.y + float(Number(step.args[2]))};
    p.SetWaitingFor("the drag to end");
    co_await p.Drag(from, to, 12);
}

// Waits until the object is seen (want true) or not seen.
engine::Routine ExpectVisibility(ScriptPlayer& p, const std::string& name, bool want) {
    // An empty reason means the object is seen. A missing object gets a reason too, so it
    // satisfies expect-hidden and keeps expect-visible waiting.
    std::function<bool()> done = [&p, name, want] {
        engine::SceneObject* target = p.FindTarget(name);
        std::string why = target ? p.WhyNotVisible(target) : "there is no such object";
        p.SetWaitingFor(Quoted(name) + (want ? " to be seen: " + why : " to be out of sight: it is seen") +
                        ActiveSceneNote(p));
        return why.empty() == want;
    };
    if (!done()) co_await engine::WaitUntil(done);
}

engine::Routine ExpectVisibleStep(ScriptPlayer& p, const ScriptStep& step) {
    co_await ExpectVisibility(p, step.args[0], true);
}

engine::Routine ExpectHiddenStep(ScriptPlayer& p, const ScriptStep& step) {
    co_await ExpectVisibility(p, step.args[0], false);
}

// The text an object shows: its own text or input, else the first live text
// below it.
bool ShownText(engine::SceneObject* o, std::string& out) {
    // An input field settles the answer even when it is empty: the result is true with "", and
    // texts below it are not looked at.
    if (auto* field = o->GetComponent<engine::ui::InputField>()) {
        out = field->GetText();
        return true;
    }
    for (engine::ui::Text* t : o->GetComponentsInChildren<engine::ui::Text>(false)) {
        if (!t->IsActiveAndEnabled()) continue;
        out = t->text;
        return true;
    }
    return false;
}

engine::Routine ExpectTextStep(ScriptPlayer& p, const ScriptStep& step) {
    std::string name = step.args[0];
    std::string want = step.Rest(1);
    // The comparison is exact, including case and spaces. The three reasons tell apart a missing
    // object, one without any text and one with another text.
    std::function<bool()> shows = [&p, name, want] {
        engine::SceneObject* target = p.FindTarget(name);
        std::string shown;
        if (!target) {
            p.SetWaitingFor("an object named " + Quoted(name) + " showing " + Quoted(want) + ActiveSceneNote(p));
            return false;
        }
        if (!ShownText(target, shown)) {
            p.SetWaitingFor(Quoted(name) + " to show " + Quoted(want) + " (it shows no text)");
            return false;
        }
        p.SetWaitingFor(Quoted(name) + " to show " + Quoted(want) + " (it shows " + Quoted(shown) + ")");
        return shown == want;
    };
    if (!shows()) co_await engine::WaitUntil(shows);
}

// Waits until the object shows a text, then writes that text to a file (for
// a program outside the app, such as a friend's client joining by a code).
engine::Routine SaveTextStep(ScriptPlayer& p, const ScriptStep& step) {
    std::string name = step.args[0];
    std::string path = step.Rest(1);
    std::string shown;
    // ShownText succeeds with "" for an empty field or label, so the extra test keeps waiting
    // until there is something to save. shown lives in this coroutine, which outlasts the wait.
    std::function<bool()> showing = [&p, name, &shown] {
        engine::SceneObject* target = p.FindTarget(name);
        p.SetWaitingFor("an object named " + Quoted(name) + " showing a text" + ActiveSceneNote(p));
        return target && ShownText(target, shown) && !shown.empty();
    };
    if (!showing()) co_await engine::WaitUntil(showing);
    // An existing file is replaced, and the text is followed by a newline that a reader has to
    // strip.
    std::ofstream out(path, std::ios::trunc);
    out << shown << "\n";
    // A stream that failed to open stays failed through the write, so this one test covers a bad
    // path as well.
    if (!out) p.Fail("could not write " + Quoted(path));
}

engine::Routine ScreenshotStep(ScriptPlayer& p, const ScriptStep& step) {
    if (!p.requestScreenshot) {
        p.Fail("there is no window to take a screenshot of (headless)");
        co_return;
    }
    // The request is shared with whoever saves the frame. ok and error are read only after done is
    // set.
    std::shared_ptr<ScreenshotRequest> request = p.requestScreenshot(step.args[0]);
    p.SetWaitingFor("the frame to be saved as " + step.args[0]);
    std::function<bool()> saved = [request] { return request->done; };
    co_await engine::WaitUntil(saved);
    if (!request->ok) p.Fail("the frame could not be saved as " + step.args[0] + ": " + request->error);
}

// Stands in until the match code registers its player: waits for the match
// scene, then fails, so a script that reaches a match says why it stopped.
engine::Routine PlayMatchMissing(ScriptPlayer& p, const ScriptStep& step) {
    if (!step.args.empty()) p.SetTimeout(Number(step.args[0]));
    std::function<bool()> inMatch = [&p] {
        p.SetWaitingFor("the match scene \"Gameplay\"" + ActiveSceneNote(p));
        return p.Scenes().ActiveScene().Name() == "Gameplay";
    };
    if (!inMatch()) co_await engine::WaitUntil(inMatch);
    p.Fail("this app has no player for the match scene");
}

}  // namespace

// The quoted words are what scripts contain: changing one breaks the scripts that use it, while
// the routines can be renamed freely.
void RegisterBuiltInSteps() {
    ScriptPlayer::RegisterStep("wait-scene", WaitScene);
    ScriptPlayer::RegisterStep("wait", WaitSeconds);
    ScriptPlayer::RegisterStep("tap", TapStep);
    ScriptPlayer::RegisterStep("type", TypeStep);
    ScriptPlayer::RegisterStep("swipe", SwipeStep);
    ScriptPlayer::RegisterStep("drag", DragStep);
    ScriptPlayer::RegisterStep("expect-visible", ExpectVisibleStep);
    ScriptPlayer::RegisterStep("expect-hidden", ExpectHiddenStep);
    ScriptPlayer::RegisterStep("expect-text", ExpectTextStep);
    ScriptPlayer::RegisterStep("screenshot", ScreenshotStep);
    ScriptPlayer::RegisterStep("save-text", SaveTextStep);
    ScriptPlayer::RegisterStep("play-match", PlayMatchMissing);
}

}  // namespace client::script
