// A list that keeps its values in place, up to a fixed capacity: storage that can never fail,
// for the frame tick, which asks for no memory once the plugin runs.
#pragma once

#include <cstddef>
#include <initializer_list>

template <typename T, std::size_t Capacity>
struct BoundedList {
    T items[Capacity]{};
    std::size_t count = 0;

    BoundedList() = default;
    // Takes the values in order; those past the capacity are left out.
    BoundedList(std::initializer_list<T> values) {
        for (const T& value : values) {
            push_back(value);
        }
    }

    // Appends a value; a full list leaves it out and answers false.
    bool push_back(const T& value) {
        if (count == Capacity) {
            return false;
        }
        items[count++] = value;
        return true;
    }

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    static constexpr std::size_t capacity() { return Capacity; }

    // Only for an index below size(), and front() only for a list that is not empty.
    const T& operator[](std::size_t index) const { return items[index]; }
    const T& front() const { return items[0]; }

    const T* begin() const { return items; }
    const T* end() const { return items + count; }
};
