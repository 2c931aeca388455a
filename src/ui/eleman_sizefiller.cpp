/*
 * Copies only ScreenInfo's shared width onto the element's RectTransform, or does nothing without
 * one.
 */
#include "ui/eleman_sizefiller.h"

#include "engine/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "ui/ScreenInfo.h"

namespace ui {

void eleman_sizefiller::Fit() {
    if (auto* rt = Object()->GetComponent<engine::ui::RectTransform>()) rt->SetWidth(ScreenInfo::Width());
}

}  // namespace ui
