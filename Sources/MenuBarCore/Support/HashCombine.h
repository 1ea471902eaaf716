#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace pellacor::core {

// Feeds one more value into a running hash, so that a value type can hash its
// fields in order (the same fields in another order hash differently).
template <typename T> void hashCombine(std::size_t& seed, const T& value) {
    seed ^= std::hash<T>()(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// 64-bit FNV-1a of the bytes: the same on every machine, in every process and
// every build, unlike std::hash, so it may name what is stored or shared.
constexpr std::uint64_t fnv1a64(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL; // wraps modulo 2^64, as the hash wants
    }
    return hash;
}

} // namespace pellacor::core
