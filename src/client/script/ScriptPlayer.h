#pragma once
// The scripted player: runs a script of steps, one a line, against the real
// app, and drives it the way a person does: taps, drags and typing go in
// through the pointer path of the window (touch input and the event system),
// never by calling the app's commands.
//
//   wait-scene NAME [SECONDS]   the active scene is NAME
//   wait SECONDS                let the app run
//   tap NAME                    the live, interactable control whose operation is NAME,
//                               else the live scene object named NAME, tapped at its centre
//   type NAME TEXT              tap the input field NAME, then type TEXT
//   swipe DX                    a horizontal drag of DX pixels across the screen centre
//   drag NAME DX DY             a finger down on NAME's centre, moved by DX, DY window
//                               pixels (y up), then lifted
//   expect-visible NAME         NAME is shown: live, its centre on the screen and
//                               nothing drawn over it there
//   expect-hidden NAME          NAME is not shown (missing, hidden, off the screen or covered)
//   expect-text NAME TEXT       the object NAME shows TEXT
//   screenshot FILE             the next drawn frame saved as PNG
//   save-text NAME FILE         the text NAME shows (once it shows one) written to FILE
//   play-match [SECONDS] [NAME] play the match scene to its end, or until NAME is seen
//                               (registered by the match code)
//
// Blank lines and lines starting with '#' are skipped. Arguments are split on
// spaces; "double quotes" keep spaces in one argument; TEXT is the rest of the
// line. Every step must complete within its time (30 s unless the step takes
// SECONDS); one that does not ends the script with exit code 2 and one line
// naming the step and what it waited for. A script that ends normally ends
// with exit code 0.
//
// More steps: ScriptPlayer::RegisterStep(verb, handler) adds or replaces a
// step for the whole process. Register before the script reaches the step
// (at start-up, e.g. where the scene that needs it is registered). A handler
// is a routine; it reports what it waits for with SetWaitingFor and ends the
// script with Fail. Main thread only; the player lives as long as the app.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Routine.h"
#include "engine/ui/UiTypes.h"

namespace engine {
class MainLoop;
class SceneManager;
class SceneObject;
}  // namespace engine

namespace engine::ui {
class RectTransform;
class Selectable;
}  // namespace engine::ui

namespace client::script {

// One line of a script.
struct ScriptStep {
    std::string file;
    int line = 0;
    std::string source;             // the line as written, trimmed
    std::string verb;
    std::vector<std::string> args;  // quotes removed
    // The arguments after the first `skip`, joined by single spaces (the
    // TEXT of type and expect-text; quote it to keep other spacing).
    std::string Rest(size_t skip) const;
};

// A screenshot asked for by the script, filled in by the app when the frame is saved.
struct ScreenshotRequest {
    std::string path;
    bool done = false;
    bool ok = false;
    std::string error;
};

class ScriptPlayer {
public:
    using Handler = std::function<engine::Routine(ScriptPlayer& player, const ScriptStep& step)>;
    static constexpr double kDefaultTimeout = 30;

    // Adds or replaces the step `verb` for every player of the process.
    static void RegisterStep(const std::string& verb, Handler handler);
    static bool HasStep(const std::string& verb);

    ScriptPlayer(engine::MainLoop& loop, engine::SceneManager& scenes);
    ~ScriptPlayer();
    ScriptPlayer(const ScriptPlayer&) = delete;
    ScriptPlayer& operator=(const ScriptPlayer&) = delete;

    // Reads and checks a script; false with a one-line reason (unknown step,
    // bad number, unreadable file).
    bool Load(const std::string& path, std::string& error);
    bool Parse(const std::string& text, const std::string& fileName, std::string& error);

    // Starts the steps on the loop; Finished() turns true when they ended.
    void Start();
    bool Finished() const { return finished_; }
    // 0 when every step completed, 2 when one failed or timed out.
    int ExitCode() const { return exitCode_; }
    const std::string& FailureLine() const { return failure_; }
    // Called once when the script ends, with its exit code.
    std::function<void(int exitCode)> onFinished;

    // The app's ways in: where pointer events go (kind 0 down, 1 move, 2 up,
    // window pixels with y up; by default straight into touch input), and
    // how a screenshot is asked for (nullptr: there is no window).
    std::function<void(int kind, engine::ui::Vector2 point)> feedPointer;
    // Where typed text goes (by default into touch input, as the keyboard's does).
    std::function<void(const std::string& utf8)> feedText;
    std::function<std::shared_ptr<ScreenshotRequest>(const std::string& path)> requestScreenshot;

    // For step handlers.
    engine::MainLoop& Loop() { return loop_; }
    engine::SceneManager& Scenes() { return scenes_; }
    // What the running step waits for, shown if it times out.
    void SetWaitingFor(const std::string& what) { waitingFor_ = what; }
    // The running step's time limit in seconds, counted from its start.
    void SetTimeout(double seconds) { timeout_ = seconds; }
    // Ends the script now with exit code 2 and this reason.
    void Fail(const std::string& reason);
    bool Failed() const { return exitCode_ != 0; }

    // The live, interactable control whose operation is `name`, else the
    // live object named `name` (active scene first, then the persistent
    // objects); nullptr when there is none.
    engine::SceneObject* FindTarget(const std::string& name);
    // The centre of an object's rectangle in window pixels (y up); false
    // when it has no rectangle.
    static bool ScreenCentre(engine::SceneObject* object, engine::ui::Vector2& centre);
    // Why a finger at the object's centre would not reach it (covered by
    // another element, not interactable); empty when it would.
    std::string WhyNotReachable(engine::SceneObject* object);
    // Why the object is not seen at its centre (hidden, off the screen,
    // nothing of it drawn there, covered by another element); empty when it
    // is. Elements that draw nothing (fully transparent) cover nothing.
    std::string WhyNotVisible(engine::SceneObject* object);
    // Text typed on the keyboard.
    void Type(const std::string& utf8);
    // A finger press and release at the point, one frame apart.
    engine::Routine Tap(engine::ui::Vector2 point);
    // A finger down at `from`, moved to `to` over `frames` frames, then up.
    engine::Routine Drag(engine::ui::Vector2 from, engine::ui::Vector2 to, int frames);
    // Seconds on the loop's real-time clock (with a fixed step, frames × step).
    double Now() const;
    // A finite number written as a whole ("2", "-0.5"); false otherwise.
    static bool ParseNumber(const std::string& text, double& value);

private:
    engine::Routine RunAll();
    void Pointer(int kind, engine::ui::Vector2 point);
    std::string StepName(const ScriptStep& step) const;
    // Why the arguments of a built-in step are wrong; empty when they fit.
    static std::string CheckArguments(const ScriptStep& step);

    engine::MainLoop& loop_;
    engine::SceneManager& scenes_;
    std::vector<ScriptStep> steps_;
    std::string waitingFor_;
    double timeout_ = kDefaultTimeout;
    size_t current_ = 0;
    bool finished_ = false;
    bool started_ = false;
    int exitCode_ = 0;
    std::string failure_;
};

// The steps every app has (all but play-match, which only fails with its
// message until the match code registers its own). Called once by the
// registry; exposed for tests.
void RegisterBuiltInSteps();

}  // namespace client::script
