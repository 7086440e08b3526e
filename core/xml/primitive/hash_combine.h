#ifndef DOVETEL_CORE_XML_PRIMITIVE_HASH_COMBINE_H
#define DOVETEL_CORE_XML_PRIMITIVE_HASH_COMBINE_H

#include <cstddef>

namespace xml {
namespace detail {

// Mixes the hash of a pair's second part into that of its first part.
inline std::size_t hashCombine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

} // namespace detail
} // namespace xml

#endif
