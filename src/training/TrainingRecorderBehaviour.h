#pragma once
// Puts the training recorder on a scene object: the recorder subscribes to
// the engine when the object becomes active, leaves when it stops, and acts
// once per frame. The recorder is owned by whoever builds the scene and must
// outlive it. Main loop only.
#include "engine/Component.h"
#include "training/HokmTrainingController.h"

namespace training {

class TrainingRecorderBehaviour : public engine::CopyableComponent<TrainingRecorderBehaviour> {
public:
    HokmTrainingController* trainer = nullptr;

    void OnEnabled() override {
        if (trainer) trainer->OnEnabled();
    }
    void OnDisabled() override {
        if (trainer) trainer->OnDisabled();
    }
    void OnFrame() override {
        if (trainer) trainer->Update();
    }
};

}  // namespace training
