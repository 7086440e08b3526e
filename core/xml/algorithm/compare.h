#ifndef DOVETEL_CORE_XML_ALGORITHM_COMPARE_H
#define DOVETEL_CORE_XML_ALGORITHM_COMPARE_H

// Deep three-way comparison of nodes and attributes. It is a strict weak
// ordering: nodes of different kinds order by kind, so it can drive a sort.

#include "core/xml/xml_fwd.h"

#include <cstdint>

namespace xml {

class Compare {
public:
    // Passed through by the callers; the comparison never reads it. Only the
    // sort of children by table reads it, as zero (equal positions keep
    // their order) or non-zero (equal positions are put in comparison order).
    enum Policy {
        keepOrder = 0,
        byContent = 1,
        runCombining = 2,
    };

    explicit Compare(Policy policy) : policy_(policy) {}

    // Sort comparator: a before b when compare(a, b) is negative.
    bool operator()(xmlNode* const& a, xmlNode* const& b) const { return compare(a, b, policy_) < 0; }
    bool operator()(xmlAttr* const& a, xmlAttr* const& b) const { return compare(a, b, policy_) < 0; }

    // Negative, zero or positive as a sorts before, equal to or after b: by
    // node kind, namespace (none first, then prefix, then URI), local name,
    // text content (text nodes only), attributes pairwise (more sorts
    // after), then children pairwise, recursively (more sorts after).
    static int compare(xmlNode* const& a, xmlNode* const& b, Policy policy);
    // Missing first; then namespace, local name and value text.
    static int compare(xmlAttr* const& a, xmlAttr* const& b, Policy policy);
    // The child lists only.
    static int compareChildren(xmlNode* const& a, xmlNode* const& b, Policy policy);
    // The attribute lists only.
    static int compareElementAttributes(xmlNode* const& a, xmlNode* const& b, Policy policy);
    // A hash of what compare reads: nodes that compare equal hash equal.
    static std::uint64_t hash(xmlNode* node);

private:
    Policy policy_;
};

} // namespace xml

#endif
