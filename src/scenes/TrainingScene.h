#pragma once
// The local-play scene as scene data: the training recorder on its own object
// (first, so it sees the first hand start), the local table view laid out for
// a 1080x1920 portrait screen (seat 0 at the bottom, 1 on the right, 2 at the
// top, 3 on the left, the trick in the middle), an event system for taps and
// the card template. The space at the top left stays free for the recorder's
// overlays, which the window draws after the scene.
//
// The engine, the recorder and the art are made by the program and must
// outlive the scene. Main loop only.
#include <vector>

#include "engine/SceneManager.h"
#include "engine/ui/UiTypes.h"
#include "training/Card.h"

namespace art {
class ArtLibrary;
}
namespace engine {
class DebugGui;
}  // namespace engine
namespace training {
class GameUIManager;
class HokmGameCore;
class HokmTrainingController;
}  // namespace training

namespace replay {
class MatchReplay;
}  // namespace replay

namespace scenes {

struct TrainingSceneSetup {
    training::HokmGameCore* core = nullptr;
    training::HokmTrainingController* trainer = nullptr;
    art::ArtLibrary* art = nullptr;
    int cardDesign = 1;
    int table = 1;
    bool autoStartNextHand = true;
    float nextHandDelaySeconds = 1;
    // When set, the table shows this match replay instead of local play:
    // no recorder, no local engine, the replay's controls at the top.
    const replay::MatchReplay* replay = nullptr;
    double replayStepSeconds = 0.8;
    int replayFirstStep = 0;
};

class TrainingScene {
public:
    static constexpr const char* kName = "LocalPlay";
    // What the window clears to: the dark room around the table.
    static constexpr engine::ui::Color kRoomColour{0.06f, 0.09f, 0.12f, 1};

    static void Register(engine::SceneManager& scenes, const TrainingSceneSetup& setup);
    static void Build(engine::Scene& scene, const TrainingSceneSetup& setup);
    // The view of a built scene (nullptr when missing).
    static training::GameUIManager* View(const engine::Scene& scene);

    // Draws the recorder's overlays for this frame, sized with the screen: the
    // layout's pixel rectangles are for a 540x960 screen, so at 1080x1920
    // everything is twice as large (as the scene's own canvas is scaled).
    static void DrawOverlays(training::HokmTrainingController& trainer, engine::DebugGui& gui);

    // The id of a local card among the art's faces: the art numbers cards
    // 13 * suit + rank - 2 with the suits Clubs, Diamonds, Hearts, Spades,
    // which is not the local engine's order.
    static int ArtCardId(const training::Card& card);
    // The 52 faces of a design in the view's order (Spades, Clubs, Hearts,
    // Diamonds; Two to Ace in each).
    static std::vector<engine::ui::Sprite> CardSprites52(art::ArtLibrary& art, int design);
};

}  // namespace scenes
