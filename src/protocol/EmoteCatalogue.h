#pragma once
// The emotes every client knows, by id (1-based, as in the profile's
// unlocked_emotes and selected_emotes lists): the symbol and the short word
// a bubble shows. The game server relays ids 1..server.emote_count; keep its
// default equal to kEmoteCount. Plain constants, any thread.
namespace protocol {

struct EmoteLook {
    const char* symbol;   // drawn with the main font (DejaVu Sans covers them)
    const char* caption;  // Persian, shown under the symbol
};

constexpr int kEmoteCount = 6;

// The look of an emote id; nullptr for an id no client knows.
inline const EmoteLook* EmoteLookOf(int id) {
    static constexpr EmoteLook kLooks[kEmoteCount] = {
        {"☺", "سلام"}, {"♥", "آفرین"}, {"★", "عالی"}, {"☹", "ای بابا"}, {"☕", "صبر کن"}, {"✌", "خداحافظ"},
    };
    return id >= 1 && id <= kEmoteCount ? &kLooks[id - 1] : nullptr;
}

}  // namespace protocol
