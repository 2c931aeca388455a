#pragma once
// Scene data of the loading scene "load", the first scene after the intro
// and the one every restart returns to: the title, the progress bar with its
// percentage, the profile holder (kept across scenes), the sign-in card (new
// guest account, or the login panel with phone, password and its error
// line) and the waiting indicator, all wired to LoadingProgressController.
// Every control carries the name of the operation it starts.
#include "scenes/ClientServices.h"

namespace engine {
class Scene;
}  // namespace engine

namespace scenes {

class LoadScene {
public:
    static constexpr const char* kName = "load";
    static void Build(engine::Scene& scene, const ClientServices& services);
};

}  // namespace scenes
