#pragma once
// hokm-train's window: the local-play scene (the recorder and the local table
// view) in an SDL window, the recorder's overlays drawn over it. A person taps
// cards of the seat on turn and labels hands through the overlays while the
// recorder plays the other seats. Runs until the window closes, SIGINT or
// SIGTERM, or the hand limit; then saves what is still in memory.
#include <cstdint>
#include <string>

#include "engine/sdl/SdlWindow.h"

namespace replay {
class MatchReplay;
}  // namespace replay
namespace training {
class HokmGameCore;
class HokmTrainingController;
}  // namespace training

struct TrainingWindowOptions {
    engine::sdl::WindowOptions window;
    double frameRate = 60;         // 0: as fast as the window draws
    int64_t hands = 0;             // stop after this many hands (0: until closed)
    int64_t frames = 0;            // stop after this many frames (0: no limit)
    std::string screenshot;        // with frames: the last frame as PNG
    int cardDesign = 1;
    float nextHandDelaySeconds = 1;
    // When set: this replay on the table instead of local play (no overlays,
    // nothing recorded).
    const replay::MatchReplay* replay = nullptr;
    double replayStepSeconds = 0.8;
    int replayFirstStep = 0;
};

// Returns the program's exit status.
int RunTrainingWindow(const TrainingWindowOptions& options, training::HokmGameCore& core,
                      training::HokmTrainingController& trainer);
