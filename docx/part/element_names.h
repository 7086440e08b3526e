#ifndef DOVETEL_DOCX_PART_ELEMENT_NAMES_H
#define DOVETEL_DOCX_PART_ELEMENT_NAMES_H

// The local names of the elements of a tree, gathered in one walk. A pass
// over a large part that only acts on elements of certain names is skipped
// when none of them is there; whoever adds elements to the tree records
// their names.

#include <libxml/tree.h>

#include <initializer_list>
#include <string>
#include <unordered_set>

namespace docx {

class ElementNames {
public:
    ElementNames() = default;
    // The names of root and every element below it, whatever their namespace.
    explicit ElementNames(xmlNode* root);

    // Adds the name of one element (nothing for another node): a walk of
    // the caller's own gathers the names this way.
    void record(const xmlNode* node);

    bool holdsAny(std::initializer_list<const char*> names) const;
    bool holdsAny(const std::unordered_set<std::string>& names) const;
    void add(std::initializer_list<const char*> names);

private:
    std::unordered_set<std::string> names_;
    // Parsed names are shared through the document's dictionary: names
    // compare as pointers, first with a small table of the latest ones.
    std::unordered_set<const xmlChar*> seen_;
    const xmlChar* recent_[64] = {};
};

} // namespace docx

#endif
