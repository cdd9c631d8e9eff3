/*
 * Appends plain bytes to a growing vector and reads them back through a cursor. Nothing in the
 * stream names or types a value, so reads must follow the order and sizes of the writes. The first
 * failed read sets a flag that makes the later ones fail too.
 */
#include "platform/state_stream.h"

#include <cstring>

void state_put(StateWriter& writer, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    writer.bytes.insert(writer.bytes.end(), bytes, bytes + size);
}

void state_put_buffer(StateWriter& writer, const void* data, size_t size)
{
    // A null buffer and an empty one both become a length of 0; 3 bytes of data take 8 + 3 = 11 in
    // the stream.
    uint64_t length = data ? size : 0;
    state_put_value(writer, length);
    if (length > 0)
        state_put(writer, data, size);
}

StateReader state_reader(const std::vector<uint8_t>& bytes)
{
    // The reader only points into `bytes`, which must outlive it and not be changed meanwhile.
    StateReader reader;
    reader.data = bytes.data();
    reader.size = bytes.size();
    return reader;
}

bool state_get(StateReader& reader, void* data, size_t size)
{
    // `at` never passes `size`, so the subtraction cannot wrap, whereas at + size could for a huge
    // size.
    if (reader.failed || size > reader.size - reader.at) {
        reader.failed = true;
        return false;
    }
    std::memcpy(data, reader.data + reader.at, size);
    reader.at += size;
    return true;
}

size_t state_peek_buffer_size(StateReader& reader)
{
    uint64_t length = 0;
    if (reader.failed || sizeof length > reader.size - reader.at) {
        reader.failed = true;
        return SIZE_MAX;
    }
    // `at` stays put, so state_get_buffer can still read the same length.
    std::memcpy(&length, reader.data + reader.at, sizeof length);
    return length > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(length);
}

bool state_get_buffer(StateReader& reader, void* data, size_t size)
{
    uint64_t length = 0;
    if (!state_get_value(reader, length))
        return false;
    if (length != size) {
        reader.failed = true;
        return false;
    }
    return size == 0 || state_get(reader, data, size);
}
