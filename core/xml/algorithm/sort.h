#ifndef DOVETEL_CORE_XML_ALGORITHM_SORT_H
#define DOVETEL_CORE_XML_ALGORITHM_SORT_H

// Stable, in-place reordering of an element's children or attributes, in
// comparison order or in the order of a table of names. A failed sort
// leaves the element as it was.

#include "core/error/object/error.h"
#include "core/xml/algorithm/compare.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace xml {

class Sort {
public:
    // Name to position. Keys are local names ("pPr"), prefixed names
    // ("w:pPr") or anyElementName, whose position every child name that the
    // table does not hold takes.
    typedef std::unordered_map<std::string, unsigned long> IndexMap;

    static const std::string anyElementName; // "*"

    // In comparison order; qv::null for a null element.
    [[nodiscard]] static qv::ECode elementChildren(xmlNode* const& element, Compare::Policy policy);
    [[nodiscard]] static qv::ECode elementAttributes(xmlNode* const& element, Compare::Policy policy);

    // By the table: a child's position is that of its local name, else that
    // of prefix ":" local name, else that of "*". Equal positions keep their
    // order under policy 0 and go in comparison order otherwise. qv::notFound when a
    // child has no position, qv::null for a null element.
    [[nodiscard]] static qv::ECode elementChildren(xmlNode* const& element, const IndexMap& order,
                                                   Compare::Policy policy);
    // By the position of each attribute's local name (prefixed keys and "*"
    // play no part); qv::notFound when a name is not in the table.
    [[nodiscard]] static qv::ECode elementAttributes(xmlNode* const& element, const IndexMap& order);

    // Relinks the element's children in the order of the list, which holds
    // exactly those children; an empty list leaves the element unchanged.
    static void applyElementChildrenNewOrder(xmlNode* const& element, const std::vector<xmlNode*>& children);
};

inline const std::string Sort::anyElementName{"*"};

// The position of a node in a sort by table.
class SpecifiedOrderCompare {
public:
    static constexpr unsigned long none = static_cast<unsigned long>(-1);

    SpecifiedOrderCompare(const Sort::IndexMap& order, Compare::Policy policy);

    // The table's value for the local name, else for prefix ":" name, else
    // the position of "*"; none when there is none of these.
    unsigned long getIndex(const xmlChar* name, const xmlNs* ns) const;

    Compare::Policy policy() const { return policy_; }

private:
    const Sort::IndexMap& order_;
    Compare::Policy policy_;
    unsigned long anyIndex_;
};

} // namespace xml

#endif
