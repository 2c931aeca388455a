/*
 * Sets the animator's integer "mode" to 0; an object without an animator is left alone.
 */
#include "client/match/pakh_cart_code.h"

#include "engine/SceneObject.h"
#include "engine/ui/Animator.h"

namespace client::match {

void pakh_cart_code::test() {
    if (auto* animator = Object()->GetComponent<engine::ui::Animator>()) animator->SetInteger("mode", 0);
}

}  // namespace client::match
