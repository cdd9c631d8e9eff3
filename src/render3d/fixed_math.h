// Integer helpers for the renderer's fixed-point arithmetic.
//
// The renderer's 32-bit integer arithmetic wraps around on overflow, as the
// machine's does; in C++ signed overflow is undefined, so these helpers do
// the work in unsigned arithmetic and give the two's-complement result.
//
// Conversions from floating point to a 32-bit integer follow the x86 FPU:
// a value that does not fit (or NaN) becomes 0x80000000, the "integer
// indefinite", instead of being undefined. Only a damaged object file or a
// vertex on the eye plane ever produces such values.
#pragma once

#include <cmath>
#include <cstdint>

constexpr int32_t integer_indefinite = INT32_MIN;

inline int32_t wrap_add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t wrap_sub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

inline int32_t wrap_mul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// The low 32 bits of a 64-bit value, as a signed value.
inline int32_t low_32_bits(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

inline bool fits_int32(double value)
{
    return value >= -2147483648.0 && value < 2147483648.0;  // false for NaN
}

// Nearest integer, ties to even (the FPU's default rounding).
inline int32_t round_to_int32(double value)
{
    double rounded = std::nearbyint(value);
    return fits_int32(rounded) ? static_cast<int32_t>(rounded) : integer_indefinite;
}

// Toward zero (the C conversion).
inline int32_t truncate_to_int32(double value)
{
    double truncated = std::trunc(value);
    return fits_int32(truncated) ? static_cast<int32_t>(truncated) : integer_indefinite;
}
