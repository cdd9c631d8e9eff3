// The bytes of a checkpoint: each part of the show writes its state in
// turn and reads it back in the same order. Only plain values and buffers
// go in; a pointer is never written (the buffer it points to is, by its
// owner, who knows its size).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

struct StateWriter {
    std::vector<uint8_t> bytes;
};

void state_put(StateWriter& writer, const void* data, size_t size);

template <typename T>
void state_put_value(StateWriter& writer, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>);
    state_put(writer, &value, sizeof value);
}

// A buffer of a size that may differ between checkpoints: its size, then
// its bytes (none for a null buffer).
void state_put_buffer(StateWriter& writer, const void* data, size_t size);

// Reads what a writer wrote. A read past the end fails, leaves the target
// as it was and marks the reader failed; every later read fails too.
struct StateReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    bool failed = false;
};

StateReader state_reader(const std::vector<uint8_t>& bytes);

bool state_get(StateReader& reader, void* data, size_t size);

template <typename T>
bool state_get_value(StateReader& reader, T& value)
{
    static_assert(std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>);
    return state_get(reader, &value, sizeof value);
}

// The size state_put_buffer wrote next, without reading past it; SIZE_MAX
// when the reader has failed.
size_t state_peek_buffer_size(StateReader& reader);
// Reads a buffer written by state_put_buffer into `data`, which holds
// `size` bytes: fails unless the written size is exactly that.
bool state_get_buffer(StateReader& reader, void* data, size_t size);
