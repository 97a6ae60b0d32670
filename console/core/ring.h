// SPDX-License-Identifier: MIT
// A fixed-capacity ring: the newest entries kept, the oldest dropped once it
// is full, so a window left open for hours holds a bounded amount.
#pragma once

#include <cstddef>
#include <vector>

namespace talveno::console {

template <typename T>
class Ring {
public:
    // `capacity` is at least 1.
    explicit Ring(std::size_t capacity) : slots_(capacity > 0 ? capacity : 1) {}

    void push(const T& value) {
        slots_[(first_ + size_) % slots_.size()] = value;
        if (size_ < slots_.size()) {
            ++size_;
        } else {
            first_ = (first_ + 1) % slots_.size();
        }
    }
    // Drops the oldest entry; nothing when empty.
    void popOldest() {
        if (size_ > 0) {
            first_ = (first_ + 1) % slots_.size();
            --size_;
        }
    }
    void clear() {
        first_ = 0;
        size_ = 0;
    }

    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] std::size_t capacity() const { return slots_.size(); }
    // Oldest first: 0 is the oldest kept, size() - 1 the newest. i < size().
    [[nodiscard]] const T& operator[](std::size_t i) const {
        return slots_[(first_ + i) % slots_.size()];
    }
    [[nodiscard]] const T& oldest() const { return (*this)[0]; }
    [[nodiscard]] const T& newest() const { return (*this)[size_ - 1]; }

private:
    std::vector<T> slots_;
    std::size_t first_ = 0;
    std::size_t size_ = 0;
};

}  // namespace talveno::console
