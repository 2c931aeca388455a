#pragma once
// What a step of the backend came to, in one shape for the data operations,
// the transactions, the match scripts and the player actions:
// - done, with its value;
// - refused by the rules: the request was sound but may not be done (too
//   few coins, already owned). `message` is the code the reply gives the
//   caller; a refusal is an answer, not a fault, and is not logged as one;
// - failed: the database or the store broke. `message` says what broke; it
//   is logged once where the reply is made and never sent to the caller.
// Plain values: copied freely, used on any thread.
#include <string>
#include <utility>

namespace backend {

enum class Step { Done, Refused, Failed };

// An outcome without a value.
struct Status {
    Step step = Step::Done;
    std::string message;

    bool Done() const { return step == Step::Done; }
    bool Refused() const { return step == Step::Refused; }
    bool Failed() const { return step == Step::Failed; }

    static Status Ok() { return {}; }
    static Status Refusal(std::string code = "") { return {Step::Refused, std::move(code)}; }
    static Status Failure(std::string what) { return {Step::Failed, std::move(what)}; }
};

// An outcome with a value; a step that is done returns the value itself,
// one that is not returns a Status (the value then stays default unless the
// function says otherwise).
template <class T>
struct Outcome : Status {
    T value{};

    Outcome(T v) : value(std::move(v)) {}
    Outcome(Status s) : Status(std::move(s)) {}
};

}  // namespace backend
