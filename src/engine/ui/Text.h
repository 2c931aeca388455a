#pragma once
// A text label drawn inside the element's rectangle. The renderer shapes and
// orders the text (Persian, mixed runs); the direction of the paragraph comes
// from its first strong character unless set.
#include <string>

#include "engine/ui/Graphic.h"

namespace engine::ui {

enum class TextDirection { Auto, LeftToRight, RightToLeft };

class Text : public Graphic {
public:
    std::string text;
    float fontSize = 32;  // canvas units
    TextAlignment alignment = TextAlignment::UpperLeft;
    bool wrap = true;
    bool bold = false;
    TextDirection direction = TextDirection::Auto;

    bool RightToLeft() const;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Text>(*this); }
    const Text* AsText() const override { return this; }

protected:
    void PopulateMesh(std::vector<UIVertex>&) const override {}
};

// True when the first strong character of the UTF-8 text is right-to-left
// (Hebrew, Arabic, Persian); false for Latin first or no strong character.
bool StartsRightToLeft(const std::string& utf8);

// The text cut to at most maxChars code points, its last one an ellipsis
// ("…") when it was longer; unchanged when it fits or maxChars is 0. For
// one-line labels of outside text (names) that must stay inside their box.
std::string Ellipsize(const std::string& utf8, size_t maxChars);

}  // namespace engine::ui
