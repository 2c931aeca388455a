/*
 * Deactivates the owning scene object; nothing here turns it back on.
 */
#include "menus/oppent_null.h"

#include "engine/SceneObject.h"

namespace menus {

void oppent_null::active() { Object()->SetActive(false); }

}  // namespace menus
