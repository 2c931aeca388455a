#pragma once
// Sits on the root of every card the local table view shows and holds that
// card. Scene data; main loop only.
#include "engine/Component.h"
#include "training/Card.h"

namespace training {

class UICardView : public engine::CopyableComponent<UICardView> {
public:
    Card card;
};

}  // namespace training
