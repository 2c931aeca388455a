#pragma once
// Puts the animation controller of its own object back to mode 0. Scene data
// binds test() (an animation event or a control); nothing else calls it.
#include "engine/Component.h"

namespace client::match {

class pakh_cart_code : public engine::CopyableComponent<pakh_cart_code> {
public:
    void test();
};

}  // namespace client::match
