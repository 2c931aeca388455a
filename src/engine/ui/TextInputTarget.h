#pragma once
// Implemented by the element that takes typed text while it has the focus.
#include <string>

#include "engine/ui/TouchInput.h"

namespace engine::ui {

class TextInputTarget {
public:
    virtual ~TextInputTarget() = default;
    virtual void OnTextTyped(const std::string& utf8) = 0;
    virtual void OnKey(EditKey key) = 0;
};

}  // namespace engine::ui
