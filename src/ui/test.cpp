/*
 * Passes the call on to the animator, or does nothing without one.
 */
#include "ui/test.h"

#include "engine/ObjectMap.h"
#include "engine/ui/Animator.h"

namespace ui {

void test::setin() {
    if (animator) animator->SetTrigger("mode");
}

void test::RemapReferences(const engine::ObjectMap& map) { animator = map.Map(animator); }

}  // namespace ui
