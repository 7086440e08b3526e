#include "zip/archive/shared_paths.h"

#include <functional>
#include <string>

namespace zip {

const std::size_t SharedPaths::theStripes;

ZipPathSPtr SharedPaths::path(std::string_view text) {
    // The top bits: the maps' buckets take the low ones.
    Stripe& stripe = stripes_[(std::hash<std::string_view>()(text) >> 32) % theStripes];
    std::lock_guard<std::mutex> lock(stripe.mutex);
    const auto found = stripe.paths.find(text);
    if (found != stripe.paths.end())
        return found->second;
    ZipPathSPtr made = ZipPathFactory::create(std::string(text));
    stripe.paths.emplace(std::string_view(made->value()), made);
    return made;
}

} // namespace zip
