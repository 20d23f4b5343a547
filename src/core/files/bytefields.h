#pragma once

// Little-endian fields of the program's binary records, written and read at explicit offsets
// (never by copying a C++ struct, whose layout the compiler chooses).

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace tessara::files {

inline void putLe32(std::span<std::uint8_t> bytes, std::size_t offset, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

inline std::int32_t getLe32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i)
        bits |= std::uint32_t{bytes[offset + i]} << (8 * i);
    return static_cast<std::int32_t>(bits);
}

template <std::size_t N>
void putBytes(std::span<std::uint8_t> bytes, std::size_t offset, const std::array<std::uint8_t, N>& field)
{
    std::copy(field.begin(), field.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

template <std::size_t N>
void getBytes(std::span<const std::uint8_t> bytes, std::size_t offset, std::array<std::uint8_t, N>& field)
{
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), N, field.begin());
}

} // namespace tessara::files
