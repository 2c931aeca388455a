/*
 * Edits UTF-8 text by whole code points. Typed text is filtered by Accepts() and then joins
 * Backspace in SetText(), which applies the limit, refreshes the visuals and raises
 * onValueChanged. The focus starts on a press and ends in EndEdit(), whichever way the edit stops.
 */
#include "engine/ui/InputField.h"

#include "engine/ObjectMap.h"
#include "engine/SceneObject.h"
#include "engine/ui/Text.h"

namespace engine::ui {

namespace {

// The lead byte's top bits give the length. A stray continuation byte or invalid lead counts as 1,
// so loops that step by this always advance.
size_t CodePointBytes(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

char32_t Decode(const std::string& s, size_t at, size_t bytes) {
    unsigned char lead = static_cast<unsigned char>(s[at]);
    if (bytes == 1) return lead;
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. C3 A9 gives
    // 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t cp = lead & (0x3F >> (bytes - 1));
    for (size_t k = 1; k < bytes && at + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[at + k]) & 0x3F);
    return cp;
}

// ASCII digits and both Unicode ranges of Arabic-Indic digits.
bool IsDigit(char32_t cp) { return (cp >= '0' && cp <= '9') || (cp >= 0x06F0 && cp <= 0x06F9) || (cp >= 0x0660 && cp <= 0x0669); }

}  // namespace

size_t Utf8Length(const std::string& utf8) {
    size_t count = 0;
    for (size_t i = 0; i < utf8.size(); i += CodePointBytes(static_cast<unsigned char>(utf8[i]))) ++count;
    return count;
}

bool InputField::Accepts(char32_t cp) const {
    if (cp < 0x20 || cp == 0x7F) return false;  // control characters never enter the text
    switch (contentType) {
        case InputContentType::IntegerNumber: return IsDigit(cp) || (cp == '-' && text_.empty());
        case InputContentType::DecimalNumber: return IsDigit(cp) || cp == '.' || (cp == '-' && text_.empty());
        case InputContentType::PhoneNumber: return IsDigit(cp) || cp == '+' || cp == ' ';
        case InputContentType::Alphanumeric:
            return IsDigit(cp) || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
        default: return true;
    }
}

// Applies the limit but not the content type, so text set from code is not filtered by Accepts().
void InputField::SetText(const std::string& text) {
    std::string cut;
    size_t count = 0;
    for (size_t i = 0; i < text.size();) {
        size_t n = CodePointBytes(static_cast<unsigned char>(text[i]));
        if (characterLimit > 0 && count >= static_cast<size_t>(characterLimit)) break;
        cut.append(text, i, n);
        ++count;
        i += n;
    }
    // Compared after the cut, so typing into a full field raises no event.
    if (cut == text_) return;
    text_ = cut;
    UpdateVisuals();
    onValueChanged.Invoke(text_);
}

void InputField::RemapReferences(const ObjectMap& map) {
    Selectable::RemapReferences(map);
    textComponent = map.Map(textComponent);
    placeholder = map.Map(placeholder);
}

void InputField::OnPointerDown(const PointerEvent& e) {
    Selectable::OnPointerDown(e);
    if (IsInteractable()) focused_ = true;
}

void InputField::OnPointerClick(const PointerEvent&) {}

void InputField::OnFocusLost() { EndEdit(); }

void InputField::EndEdit() {
    if (!focused_) return;
    // Cleared before the event, so a listener that ends the edit again does not raise it twice.
    focused_ = false;
    onEndEdit.Invoke(text_);
}

void InputField::OnTextTyped(const std::string& utf8) {
    if (!focused_ || !IsInteractable()) return;
    std::string added;
    for (size_t i = 0; i < utf8.size();) {
        size_t n = CodePointBytes(static_cast<unsigned char>(utf8[i]));
        // A sequence cut off at the end of the input is dropped rather than stored in part.
        if (i + n > utf8.size()) break;
        if (Accepts(Decode(utf8, i, n))) added.append(utf8, i, n);
        i += n;
    }
    if (!added.empty()) SetText(text_ + added);
}

void InputField::OnKey(EditKey key) {
    if (!focused_) return;
    if (key == EditKey::Backspace && !text_.empty()) {
        // Steps back over continuation bytes (10xxxxxx) to the lead byte: for 61 C3 A9, end goes
        // from 2 to 1 and only 61 stays.
        size_t end = text_.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(text_[end]) >> 6) == 0x2) --end;
        SetText(text_.substr(0, end));
    } else if (key == EditKey::Enter || key == EditKey::Escape) {
        EndEdit();
    }
}

void InputField::UpdateVisuals() {
    if (textComponent) {
        textComponent->text = contentType == InputContentType::Password ? std::string(Utf8Length(text_), '*') : text_;
    }
    if (placeholder) placeholder->SetEnabled(text_.empty());
}

void InputField::OnFrame() {
    Selectable::OnFrame();
    // Repeated each frame so that direct changes to contentType or the component pointers show
    // without a SetText() call.
    UpdateVisuals();
}

void InputField::OnDisabled() {
    Selectable::OnDisabled();
    EndEdit();
}

}  // namespace engine::ui
