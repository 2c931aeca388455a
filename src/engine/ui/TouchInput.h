#pragma once
// Touch input of the process: the fingers on the screen this frame, each with
// an id, a position, the movement since the last frame and a phase. In a
// window the mouse acts as one finger (id 0) while its left button is held.
//
// The window feeds raw events between frames (FeedFinger*, FeedMouse*,
// FeedText, FeedKey); BeginFrame, run once at the start of each frame (the
// Poll phase), turns them into this frame's touches. Positions are window
// pixels from the BOTTOM-left corner, y up (convert SDL's y with height - y).
#include <string>
#include <vector>

#include "engine/ui/UiTypes.h"

namespace engine::ui {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;  // since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

// Keys that text inputs react to.
enum class EditKey { Backspace, Delete, Enter, Left, Right, Home, End, Escape };

class TouchInput {
public:
    static TouchInput& Global();

    // Raw events, in the order they happened.
    void FeedFingerDown(int fingerId, Vector2 position);
    void FeedFingerMove(int fingerId, Vector2 position);
    void FeedFingerUp(int fingerId, Vector2 position);
    void FeedMouseDown(Vector2 position) { FeedFingerDown(MouseFinger, position); }
    void FeedMouseMove(Vector2 position);
    void FeedMouseUp(Vector2 position) { FeedFingerUp(MouseFinger, position); }
    // Typed text (UTF-8, as from SDL_TEXTINPUT) and editing keys.
    void FeedText(const std::string& utf8);
    void FeedKey(EditKey key);

    // Turns the events since the last call into this frame's touches.
    void BeginFrame();

    int TouchCount() const { return static_cast<int>(touches_.size()); }
    // The i-th touch of this frame (0 <= i < TouchCount()).
    const Touch& GetTouch(int index) const { return touches_.at(index); }
    const std::vector<Touch>& Touches() const { return touches_; }
    // The last known pointer position (mouse or last finger).
    Vector2 PointerPosition() const { return pointer_; }
    // Text typed and keys pressed since the previous frame.
    const std::string& TypedText() const { return typedText_; }
    const std::vector<EditKey>& Keys() const { return keys_; }

    // Forgets every finger and event (scene reset, tests).
    void Reset();

    static constexpr int MouseFinger = 0;

private:
    enum class EventKind { Down, Move, Up };
    struct Event {
        EventKind kind;
        int fingerId;
        Vector2 position;
    };
    struct Finger {
        int id;
        Vector2 position;
        Vector2 lastPosition;
        bool began;
        bool ended;
    };
    Finger* FindFinger(int id);

    std::vector<Event> events_;
    std::vector<Finger> fingers_;
    std::vector<Touch> touches_;
    Vector2 pointer_;
    std::string pendingText_, typedText_;
    std::vector<EditKey> pendingKeys_, keys_;
};

}  // namespace engine::ui
