#pragma once
// A list of at most N values kept inside the object: no heap, so a training
// sample that holds one is built, copied and dropped without an allocation.
// Values past N are not kept (push_back answers false); the lists it serves
// (a hand: at most 13 cards) never get there. A value type.
#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <type_traits>

namespace training {

template <class T, size_t N>
class FixedList {
public:
    FixedList() = default;
    FixedList(std::initializer_list<T> values) { Assign(values.begin(), values.end()); }
    FixedList& operator=(std::initializer_list<T> values) {
        Assign(values.begin(), values.end());
        return *this;
    }

    // Keeps the first N values of [first, last).
    template <class It>
    void Assign(It first, It last) {
        clear();
        for (; first != last && size_ < N; ++first) items_[size_++] = *first;
    }
    bool push_back(const T& value) {
        if (size_ >= N) return false;
        items_[size_++] = value;
        return true;
    }
    // Removes the value at `index`, keeping the order of the others.
    void erase_at(size_t index) {
        if (index >= size_) return;
        std::move(items_.begin() + index + 1, items_.begin() + size_, items_.begin() + index);
        --size_;
        if constexpr (!std::is_trivially_destructible_v<T>) items_[size_] = T();
    }
    void clear() {
        // Values past size() are never read; only ones that own something are let go.
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (size_t i = 0; i < size_; ++i) items_[i] = T();
        size_ = 0;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    static constexpr size_t capacity() { return N; }
    T& operator[](size_t i) { return items_[i]; }
    const T& operator[](size_t i) const { return items_[i]; }
    T* begin() { return items_.data(); }
    T* end() { return items_.data() + size_; }
    const T* begin() const { return items_.data(); }
    const T* end() const { return items_.data() + size_; }

    friend bool operator==(const FixedList& a, const FixedList& b) {
        return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    std::array<T, N> items_{};
    size_t size_ = 0;
};

}  // namespace training
