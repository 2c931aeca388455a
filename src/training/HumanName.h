#pragma once
// The text of a readable name in a training sample ("Hearts_Ace", "Spades").
// A name is one pointer to text that lives as long as the program: one of the
// fixed card and suit names (Shared), or a copy kept once in a process-wide
// table for any other text (set by a caller, read from a file). So a name is
// copied, moved and dropped as a plain value, and a sample full of names is
// built and moved without a string or an allocation.
//
// The table keeps each distinct text once and at most kMaxKeptTexts of them;
// past that a new text reads as the empty name (logged once). Thread-safe.
#include <cstddef>
#include <ostream>
#include <string>

namespace training {

class HumanName {
public:
    HumanName() = default;
    HumanName(const char* text) : HumanName(std::string(text ? text : "")) {}
    HumanName(const std::string& text) : text_(Keep(text)) {}

    // One of the program's fixed names; `name` must live as long as the program.
    static HumanName Shared(const std::string& name) {
        HumanName n;
        n.text_ = &name;
        return n;
    }

    const std::string& Text() const { return text_ ? *text_ : EmptyText(); }
    bool Empty() const { return Text().empty(); }

    friend bool operator==(const HumanName& a, const HumanName& b) { return a.text_ == b.text_ || a.Text() == b.Text(); }
    friend bool operator==(const HumanName& a, const std::string& b) { return a.Text() == b; }
    friend bool operator==(const HumanName& a, const char* b) { return a.Text() == b; }
    friend std::ostream& operator<<(std::ostream& out, const HumanName& n) { return out << n.Text(); }

    static constexpr size_t kMaxKeptTexts = 65536;

private:
    // The kept copy of `text`; nullptr for the empty text or a full table.
    static const std::string* Keep(const std::string& text);
    static const std::string& EmptyText();

    const std::string* text_ = nullptr;
};

}  // namespace training
