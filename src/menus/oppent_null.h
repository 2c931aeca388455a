#pragma once
// Hides the object it is attached to when active() is called; scene data
// binds it to a control. Main loop only.
#include "engine/Component.h"

namespace menus {

class oppent_null : public engine::CopyableComponent<oppent_null> {
public:
    void active();
};

}  // namespace menus
