/*
 * Queues raw input as it is fed, then lets BeginFrame turn the queue into one fixed picture of the
 * frame. Fingers live on in fingers_ between frames, while the touches, typed text and keys are
 * replaced by each BeginFrame. An event that would hide a phase stays queued for a later frame.
 */
#include "engine/ui/TouchInput.h"

#include <algorithm>

namespace engine::ui {

TouchInput& TouchInput::Global() {
    static TouchInput input;
    return input;
}

void TouchInput::FeedFingerDown(int fingerId, Vector2 position) {
    events_.push_back(Event{EventKind::Down, fingerId, position});
}

void TouchInput::FeedFingerMove(int fingerId, Vector2 position) {
    events_.push_back(Event{EventKind::Move, fingerId, position});
}

void TouchInput::FeedFingerUp(int fingerId, Vector2 position) {
    events_.push_back(Event{EventKind::Up, fingerId, position});
}

void TouchInput::FeedMouseMove(Vector2 position) {
    // Without a held button the mouse is no finger; only the pointer moves.
    events_.push_back(Event{EventKind::Move, MouseFinger, position});
}

void TouchInput::FeedText(const std::string& utf8) { pendingText_ += utf8; }

void TouchInput::FeedKey(EditKey key) { pendingKeys_.push_back(key); }

TouchInput::Finger* TouchInput::FindFinger(int id) {
    for (Finger& f : fingers_) {
        if (f.id == id) return &f;
    }
    return nullptr;
}

void TouchInput::BeginFrame() {
    // Fingers that ended last frame are gone now.
    std::erase_if(fingers_, [](const Finger& f) { return f.ended; });
    for (Finger& f : fingers_) {
        f.lastPosition = f.position;
        f.began = false;
    }
    // A finger that goes down and up within one frame still shows Began this
    // frame and Ended the next, so a quick tap is never lost; such events wait.
    std::vector<Event> later;
    for (const Event& e : events_) {
        Finger* finger = FindFinger(e.fingerId);
        // Once one event of a finger waits, its later ones wait too, which keeps their order;
        // other fingers carry on. Down, Up, Down of one finger fed together take three frames:
        // Began, Ended, then Began again.
        bool deferred = std::any_of(later.begin(), later.end(), [&](const Event& l) { return l.fingerId == e.fingerId; });
        bool tooSoon = finger && ((e.kind == EventKind::Up && finger->began) || finger->ended);
        if (deferred || tooSoon) {
            later.push_back(e);
            continue;
        }
        pointer_ = e.position;
        switch (e.kind) {
            case EventKind::Down:
                // A second Down for a finger already held changes only the pointer position.
                if (!finger) fingers_.push_back(Finger{e.fingerId, e.position, e.position, true, false});
                break;
            case EventKind::Move:
                if (finger && !finger->ended) finger->position = e.position;
                break;
            case EventKind::Up:
                if (finger) {
                    finger->position = e.position;
                    finger->ended = true;
                }
                break;
        }
    }
    events_ = std::move(later);
    touches_.clear();
    for (const Finger& f : fingers_) {
        Touch t;
        t.fingerId = f.id;
        t.position = f.position;
        // A finger that lands and moves within one frame reports its moved position but no delta.
        t.deltaPosition = f.began ? Vector2{} : f.position - f.lastPosition;
        bool moved = t.deltaPosition.x != 0 || t.deltaPosition.y != 0;
        // began and ended are never both set here, since an Up is put off while began holds.
        if (f.began) t.phase = TouchPhase::Began;
        else if (f.ended) t.phase = TouchPhase::Ended;
        else t.phase = moved ? TouchPhase::Moved : TouchPhase::Stationary;
        touches_.push_back(t);
    }
    typedText_ = std::move(pendingText_);
    // A moved-from string has unspecified content, so without the clear old text could be
    // delivered twice.
    pendingText_.clear();
    keys_ = std::move(pendingKeys_);
    pendingKeys_.clear();
}

// The pointer position is kept.
void TouchInput::Reset() {
    events_.clear();
    fingers_.clear();
    touches_.clear();
    pendingText_.clear();
    typedText_.clear();
    pendingKeys_.clear();
    keys_.clear();
}

}  // namespace engine::ui
