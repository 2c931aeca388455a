/*
 * Parses a script into steps and runs them one after another as routines on the main loop. Load
 * hands its text to Parse, which refuses bad lines before anything runs; Start then launches
 * RunAll, which looks up each verb in a process-wide registry and watches its handler for
 * completion, failure or timeout. Handlers report back through shared state: the waiting text, the
 * time limit and the exit code, where nonzero means failed. The rest serves handlers: finding
 * objects, explaining why one cannot be touched or seen, and feeding pointer and text input.
 */
#include "client/script/ScriptPlayer.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TouchInput.h"
#include "engine/ui/UiTree.h"

namespace client::script {

namespace {

struct StepEntry {
    ScriptPlayer::Handler handler;
};

std::map<std::string, StepEntry>& Registry() {
    static std::map<std::string, StepEntry> steps;
    static bool builtIn = false;
    if (!builtIn) {
        // Set before the call because RegisterStep comes back through Registry; with the flag
        // still false that would recurse without end. Filling in the built-in steps on first use
        // also means a later RegisterStep for the same verb replaces the built-in one.
        builtIn = true;
        RegisterBuiltInSteps();
    }
    return steps;
}

// Removing \r matters because Load reads in binary mode, so lines of a CRLF file still carry it.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Splits on spaces; "..." is one argument (\" and \\ inside it). False for an
// unterminated quote.
bool SplitArguments(const std::string& line, std::vector<std::string>& out, std::vector<size_t>& starts) {
    // A quote opens an argument only at its start: a"b c" splits into a"b and c", while "a b" is
    // one argument and "" an empty one.
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        starts.push_back(i);
        std::string arg;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '\\' && i < line.size()) {
                    // The character after a backslash is taken as it is, so \n inside quotes gives
                    // the letter n, not a line break.
                    arg += line[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    arg += c;
                }
            }
            if (!closed) return false;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') arg += line[i++];
        }
        out.push_back(arg);
    }
    return true;
}

bool InSubtree(const engine::SceneObject* node, const engine::SceneObject* root) {
    for (const engine::SceneObject* o = node; o; o = o->Parent())
        if (o == root) return true;
    return false;
}

}  // namespace

std::string ScriptStep::Rest(size_t skip) const {
    // args are unquoted already; a TEXT written without quotes is its words
    // joined by single spaces.
    std::string rest;
    // With args NAME, a, b and skip 1 the result is "a b"; a skip past the end gives an empty
    // string.
    for (size_t i = skip; i < args.size(); ++i) {
        if (i > skip) rest += ' ';
        rest += args[i];
    }
    return rest;
}

void ScriptPlayer::RegisterStep(const std::string& verb, Handler handler) {
    Registry()[verb] = StepEntry{std::move(handler)};
}

bool ScriptPlayer::HasStep(const std::string& verb) { return Registry().count(verb) > 0; }

ScriptPlayer::ScriptPlayer(engine::MainLoop& loop, engine::SceneManager& scenes) : loop_(loop), scenes_(scenes) {}

// The routines hold references to this player and its steps, so they must not outlive it.
ScriptPlayer::~ScriptPlayer() { loop_.Routines().StopAllOf(this); }

bool ScriptPlayer::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "script " + path + " could not be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (text.str().size() > 1024 * 1024) {
        error = "script " + path + " is larger than 1 MiB";
        return false;
    }
    return Parse(text.str(), path, error);
}

bool ScriptPlayer::Parse(const std::string& text, const std::string& fileName, std::string& error) {
    steps_.clear();
    std::istringstream in(text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(in, raw)) {
        ++lineNumber;
        std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        ScriptStep step;
        step.file = fileName;
        step.line = lineNumber;
        step.source = line;
        std::vector<std::string> words;
        std::vector<size_t> starts;
        std::string where = fileName + ":" + std::to_string(lineNumber) + ": ";
        if (!SplitArguments(line, words, starts)) {
            error = where + "a quote is not closed";
            return false;
        }
        // A trimmed, non-empty line yields at least one word, so words[0] exists.
        step.verb = words[0];
        step.args.assign(words.begin() + 1, words.end());
        // Verbs are looked up while parsing, so a step from outside has to be registered before
        // Load or Parse, not just before it runs.
        if (!HasStep(step.verb)) {
            error = where + "unknown step \"" + step.verb + "\"";
            return false;
        }
        if (std::string why = CheckArguments(step); !why.empty()) {
            error = where + "\"" + line + "\": " + why;
            return false;
        }
        steps_.push_back(std::move(step));
    }
    return true;
}

void ScriptPlayer::Start() {
    // A player runs once; later calls do nothing. Parse must not be called while the steps run,
    // since handlers keep references into steps_.
    if (started_) return;
    started_ = true;
    loop_.StartRoutine(RunAll(), this);
}

engine::Routine ScriptPlayer::RunAll() {
    // The index is a member so that Fail can name the running step.
    for (current_ = 0; current_ < steps_.size() && !Failed(); ++current_) {
        const ScriptStep& step = steps_[current_];
        // Both defaults are restored before the handler starts, so one step's limit or text does
        // not leak into the next and the handler's own settings win.
        waitingFor_ = "the step to end";
        timeout_ = kDefaultTimeout;
        double start = Now();
        engine::Log::Info("[Script] " + StepName(step));
        engine::RoutineHandle handle = loop_.StartRoutine(Registry()[step.verb].handler(*this, step), this);
        std::function<bool()> over = [this, handle, start] {
            // timeout_ is read at each test, so a handler may change it midway, but the time still
            // counts from the step's start: started at 100 with a limit of 600, the step runs out
            // once the clock passes 700.
            return Failed() || !loop_.Routines().IsRunning(handle) || Now() - start > timeout_;
        };
        if (!over()) co_await engine::WaitUntil(over);
        // A step that has ended by now counts as completed even if the limit passed in the same
        // frame; only one still running is stopped and reported as timed out.
        if (!Failed() && loop_.Routines().IsRunning(handle)) {
            loop_.Routines().Stop(handle);
            std::ostringstream limit;
            limit << timeout_;
            failure_ = "[Script] " + StepName(step) + " did not complete in " + limit.str() + " s: waited for " +
                       waitingFor_;
            exitCode_ = 2;
        }
    }
    // Set before onFinished is called, so the callback already sees Finished() as true.
    finished_ = true;
    if (Failed()) engine::Log::Error(failure_);
    else engine::Log::Info("[Script] done: " + std::to_string(steps_.size()) + " steps");
    if (onFinished) onFinished(exitCode_);
}

// The first failure is kept and later ones are ignored. This only records it: the calling handler
// must return by itself, and RunAll then starts no further step.
void ScriptPlayer::Fail(const std::string& reason) {
    if (Failed()) return;
    exitCode_ = 2;
    failure_ = "[Script] " + (current_ < steps_.size() ? StepName(steps_[current_]) : std::string("script")) +
               " failed: " + reason;
}

std::string ScriptPlayer::StepName(const ScriptStep& step) const {
    return step.file + ":" + std::to_string(step.line) + " \"" + step.source + "\"";
}

double ScriptPlayer::Now() const { return loop_.Time().realtime; }

std::string ScriptPlayer::CheckArguments(const ScriptStep& step) {
    // The built-in steps' argument counts and numbers; steps registered from
    // outside check their own arguments when they run.
    struct Usage {
        const char* verb;
        size_t minArgs, maxArgs;
        int numberAt;  // index of an argument that must be a number, -1: none
    };
    // A maximum of 1000 is worded as "or more": type with one argument gives "takes 2 or more
    // arguments", play-match with three gives "takes 0 to 2 arguments".
    static const Usage usages[] = {
        {"wait-scene", 1, 2, 1}, {"wait", 1, 1, 0},        {"tap", 1, 1, -1},        {"type", 2, 1000, -1},
        {"swipe", 1, 1, 0},      {"play-match", 0, 2, 0}, {"expect-text", 2, 1000, -1}, {"screenshot", 1, 1, -1},
        {"drag", 3, 3, 1},       {"expect-visible", 1, 1, -1}, {"expect-hidden", 1, 1, -1},
        {"save-text", 2, 1000, -1},
    };
    for (const Usage& u : usages) {
        if (step.verb != u.verb) continue;
        if (step.args.size() < u.minArgs || step.args.size() > u.maxArgs)
            return "takes " + std::to_string(u.minArgs) +
                   (u.maxArgs == u.minArgs ? "" : u.maxArgs >= 1000 ? " or more" : " to " + std::to_string(u.maxArgs)) +
                   " arguments";
        // The number may be optional, as in wait-scene NAME, so its index is checked against the
        // arguments given.
        if (u.numberAt >= 0 && size_t(u.numberAt) < step.args.size()) {
            double value = 0;
            if (!ParseNumber(step.args[u.numberAt], value)) return "\"" + step.args[u.numberAt] + "\" is not a number";
            // The numbers of swipe and drag are offsets, where the sign is the direction.
            if (step.verb != "swipe" && step.verb != "drag" && value < 0) return "a time cannot be negative";
        }
        // The table has room for one numeric index; drag's DY is its second number and is checked
        // here.
        double dy = 0;
        if (step.verb == "drag" && !ParseNumber(step.args[2], dy)) return "\"" + step.args[2] + "\" is not a number";
    }
    return "";
}

// The whole text must be used up: "2s" is refused, as are "inf" and "nan". On non-empty text,
// value is overwritten even when the result is false.
bool ScriptPlayer::ParseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(value);
}

// Controls are searched in both scenes before any name is compared, so a persistent control with
// this operation wins over an active-scene object merely named so. Walk goes on after a match,
// hence the tests that keep the first one found.
engine::SceneObject* ScriptPlayer::FindTarget(const std::string& name) {
    engine::Scene* scenes[] = {&scenes_.ActiveScene(), &scenes_.PersistentScene()};
    engine::SceneObject* control = nullptr;
    for (engine::Scene* scene : scenes) {
        scene->Walk([&](engine::SceneObject& o) {
            if (control || !o.IsLive() || o.MarkedForDestroy()) return;
            for (size_t i = 0; i < o.ComponentCount(); ++i) {
                auto* s = dynamic_cast<engine::ui::Selectable*>(o.ComponentAt(i));
                if (s && s->operation == name && s->IsActiveAndEnabled()) control = &o;
            }
        });
        if (control) return control;
    }
    for (engine::Scene* scene : scenes) {
        engine::SceneObject* named = nullptr;
        scene->Walk([&](engine::SceneObject& o) {
            if (!named && o.Name() == name && o.IsLive() && !o.MarkedForDestroy()) named = &o;
        });
        if (named) return named;
    }
    return nullptr;
}

bool ScriptPlayer::ScreenCentre(engine::SceneObject* object, engine::ui::Vector2& centre) {
    auto* rt = object ? object->GetComponent<engine::ui::RectTransform>() : nullptr;
    if (!rt) return false;
    std::array<engine::ui::Vector2, 4> c = rt->ScreenCorners();
    // The mean of the four corners is the centre for a rotated rectangle too; corners (0,0),
    // (0,40), (100,40), (100,0) give (50,20).
    centre = {(c[0].x + c[1].x + c[2].x + c[3].x) / 4, (c[0].y + c[1].y + c[2].y + c[3].y) / 4};
    return true;
}

std::string ScriptPlayer::WhyNotReachable(engine::SceneObject* object) {
    engine::ui::Vector2 centre;
    // This also catches a null object, which the lines below would dereference.
    if (!ScreenCentre(object, centre)) return "it has no rectangle on the screen";
    auto* control = object->GetComponent<engine::ui::Selectable>();
    if (control && !control->IsInteractable()) return "it is not interactable";
    std::vector<engine::ui::UiHit> hits = engine::ui::RaycastAll(scenes_, centre);
    bool under = false;
    // A hit on a descendant counts as the object's own, so a label on a button does not cover it.
    for (const engine::ui::UiHit& h : hits) under = under || InSubtree(h.object, object);
    if (!under) {
        // A control must take the finger itself; a plain object is tapped
        // wherever it is, as a finger on it would be.
        return control ? "nothing of it takes a finger at its centre" : "";
    }
    // The front hit is the one that takes the finger. hits cannot be empty here, because under was
    // set by one of them.
    if (!InSubtree(hits.front().object, object)) return "it is covered by \"" + hits.front().object->Name() + "\"";
    return "";
}

namespace {

// The elements drawn at a window point, in drawing order (back to front):
// live, enabled, not fully transparent, inside their rectangle and every
// clipping ancestor.
void CollectDrawn(engine::SceneObject& object, engine::ui::Vector2 point, std::vector<engine::SceneObject*>& drawn) {
    if (!object.ActiveSelf()) return;
    auto* rt = engine::ui::RectTransform::Of(&object);
    bool inside = false;
    if (rt) {
        engine::ui::Matrix2D inverse;
        // The point is brought into local space, so rotated and scaled rectangles are tested
        // exactly. A transform that cannot be inverted leaves inside false, and nothing of this
        // object counts as drawn.
        if (rt->LocalToScreen().Inverse(inverse)) inside = rt->LocalRect().Contains(inverse.Apply(point));
    }
    for (size_t i = 0; inside && i < object.ComponentCount(); ++i) {
        auto* graphic = dynamic_cast<engine::ui::Graphic*>(object.ComponentAt(i));
        // The two alphas multiply: 0.5 and 0.1 give 0.05, which is drawn, while 0.1 and 0.1 give
        // 0.01, which is not.
        if (graphic && graphic->Enabled() && graphic->color.a * graphic->tint.a > 0.02f) drawn.push_back(&object);
    }
    auto* mask = object.GetComponent<engine::ui::RectMask>();
    // A mask that misses the point cuts off the whole subtree. Without a mask the children are
    // still visited, as they may reach beyond their parent's rectangle.
    if (mask && mask->Enabled() && rt && !inside) return;
    for (size_t i = 0; i < object.ChildCount(); ++i) CollectDrawn(*object.Child(i), point, drawn);
}

}  // namespace

std::string ScriptPlayer::WhyNotVisible(engine::SceneObject* object) {
    if (!object || !object->IsLive() || object->MarkedForDestroy() || !object->ActiveInHierarchy())
        return "it is hidden";
    engine::ui::Vector2 centre;
    if (!ScreenCentre(object, centre)) return "it has no rectangle on the screen";
    if (centre.x < 0 || centre.y < 0 || centre.x > engine::ui::Screen::Width() || centre.y > engine::ui::Screen::Height())
        return "its centre is off the screen";
    std::vector<engine::SceneObject*> drawn;
    std::vector<engine::ui::Canvas*> canvases = engine::ui::RootCanvases(scenes_);
    for (engine::ui::Canvas* canvas : canvases) CollectDrawn(*canvas->Object(), centre, drawn);
    // Finds the last drawn element belonging to the object; anything after it from outside lies on
    // top. For a button in background, button, label, popup, last is 2 (the label) and the popup
    // at 3 is reported as the cover.
    int last = -1;
    for (size_t i = 0; i < drawn.size(); ++i)
        if (InSubtree(drawn[i], object)) last = static_cast<int>(i);
    if (last < 0) return "nothing of it is drawn at its centre";
    for (size_t i = size_t(last) + 1; i < drawn.size(); ++i)
        if (!InSubtree(drawn[i], object)) return "it is covered by \"" + drawn[i]->Name() + "\"";
    return "";
}

void ScriptPlayer::Pointer(int kind, engine::ui::Vector2 point) {
    // A set feedPointer replaces touch input entirely; the event is not delivered twice.
    if (feedPointer) {
        feedPointer(kind, point);
        return;
    }
    engine::ui::TouchInput& input = engine::ui::TouchInput::Global();
    if (kind == 0) input.FeedMouseDown(point);
    else if (kind == 1) input.FeedMouseMove(point);
    else input.FeedMouseUp(point);
}

void ScriptPlayer::Type(const std::string& utf8) {
    if (feedText) feedText(utf8);
    else engine::ui::TouchInput::Global().FeedText(utf8);
}

engine::Routine ScriptPlayer::Tap(engine::ui::Vector2 point) {
    Pointer(0, point);
    // Press and release go into separate frames, so the app has a frame in which the finger is
    // down.
    co_await engine::NextFrame();
    Pointer(2, point);
    co_await engine::NextFrame();  // the release is delivered before the step ends
}

engine::Routine ScriptPlayer::Drag(engine::ui::Vector2 from, engine::ui::Vector2 to, int frames) {
    // At least one frame avoids a division by zero below and guarantees a move that reaches the
    // end point.
    if (frames < 1) frames = 1;
    Pointer(0, from);
    for (int i = 1; i <= frames; ++i) {
        co_await engine::NextFrame();
        // From x 100 to 200 in 4 frames the moves go to 125, 150, 175 and 200; the last k is
        // exactly 1, so the release at `to` adds no jump.
        float k = float(i) / frames;
        Pointer(1, {from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k});
    }
    co_await engine::NextFrame();
    Pointer(2, to);
    co_await engine::NextFrame();
}

}  // namespace client::script
