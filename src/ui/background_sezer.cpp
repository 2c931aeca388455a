/*
 * Copies ScreenInfo's shared size onto the element's RectTransform, or does nothing without one.
 */
#include "ui/background_sezer.h"

#include "engine/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "ui/ScreenInfo.h"

namespace ui {

void background_sezer::Fit() {
    if (auto* rt = Object()->GetComponent<engine::ui::RectTransform>()) rt->SetSize(ScreenInfo::Size());
}

}  // namespace ui
