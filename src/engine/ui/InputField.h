#pragma once
// A one-line text input. A press gives it the focus; typed text goes to the
// end of its text, Backspace removes the last character, Enter or a press
// elsewhere ends the edit. characterLimit counts characters (0 = no limit).
// The content type filters what may be typed; a password shows stars.
#include <string>

#include "engine/ui/Selectable.h"
#include "engine/ui/TextInputTarget.h"
#include "engine/ui/UiEvent.h"

namespace engine::ui {

class Text;

enum class InputContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Password, PhoneNumber };

class InputField : public Selectable, public TextInputTarget {
public:
    Text* textComponent = nullptr;  // shows the text
    Text* placeholder = nullptr;    // shown while the text is empty
    int characterLimit = 0;
    InputContentType contentType = InputContentType::Standard;
    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;

    const std::string& GetText() const { return text_; }
    // Sets the text (cut to the limit) and calls onValueChanged when it changed.
    void SetText(const std::string& text);
    bool IsFocused() const { return focused_; }

    std::unique_ptr<Component> Clone() const override { return std::make_unique<InputField>(*this); }
    void RemapReferences(const ObjectMap& map) override;
    bool TakesFocus() const override { return IsInteractable(); }
    void OnPointerClick(const PointerEvent&) override;
    void OnPointerDown(const PointerEvent& e) override;
    void OnFocusLost() override;
    void OnTextTyped(const std::string& utf8) override;
    void OnKey(EditKey key) override;
    void OnFrame() override;
    void OnDisabled() override;

private:
    bool Accepts(char32_t cp) const;
    void EndEdit();
    void UpdateVisuals();
    std::string text_;
    bool focused_ = false;
};

// Number of code points in UTF-8 text.
size_t Utf8Length(const std::string& utf8);

}  // namespace engine::ui
