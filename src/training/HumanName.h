#pragma once
// The text of a readable name in a training sample ("Hearts_Ace", "Spades").
// Almost every such name is one of the fixed card and suit names; those are
// held as a pointer to the one shared copy, so building and moving samples
// costs no string per card. Any other text (set by a caller, read from a
// file) is kept in a copy of its own. A value type; copies are independent.
#include <memory>
#include <ostream>
#include <string>

namespace training {

class HumanName {
public:
    HumanName() = default;
    HumanName(const char* text) : HumanName(std::string(text ? text : "")) {}
    HumanName(std::string text)
        : own_(text.empty() ? nullptr : std::make_unique<std::string>(std::move(text))) {}
    HumanName(const HumanName& other)
        : shared_(other.shared_), own_(other.own_ ? std::make_unique<std::string>(*other.own_) : nullptr) {}
    HumanName& operator=(const HumanName& other) {
        if (this != &other) *this = HumanName(other);
        return *this;
    }
    HumanName(HumanName&&) noexcept = default;
    HumanName& operator=(HumanName&&) noexcept = default;

    // One of the program's fixed names; `name` must live as long as the program.
    static HumanName Shared(const std::string& name) {
        HumanName n;
        n.shared_ = &name;
        return n;
    }

    const std::string& Text() const {
        static const std::string empty;
        return shared_ ? *shared_ : own_ ? *own_ : empty;
    }
    bool Empty() const { return Text().empty(); }

    friend bool operator==(const HumanName& a, const HumanName& b) { return a.Text() == b.Text(); }
    friend bool operator==(const HumanName& a, const std::string& b) { return a.Text() == b; }
    friend bool operator==(const HumanName& a, const char* b) { return a.Text() == b; }
    friend std::ostream& operator<<(std::ostream& out, const HumanName& n) { return out << n.Text(); }

private:
    const std::string* shared_ = nullptr;
    std::unique_ptr<std::string> own_;
};

}  // namespace training
