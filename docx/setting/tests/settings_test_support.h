#ifndef DOVETEL_DOCX_SETTING_TESTS_SETTINGS_TEST_SUPPORT_H
#define DOVETEL_DOCX_SETTING_TESTS_SETTINGS_TEST_SUPPORT_H

// Settings parts merged three ways through a merge project, and readers of
// the merged part's XML.

#include "docx/setting/settings_part.h"
#include "open_xml/part/tests/part_merge_support.h"

#include <string>

namespace settingstest {

// A settings part with the usual namespaces around the children.
std::string settingsXml(const std::string& children);

// Stands for a notes part: the ids of its special notes.
struct FakeNotes {
    docx::NoteIdSet ids;
    docx::NoteIdSet notNormalTypeSet() const { return ids; }
};

struct MergeOptions {
    std::string path = "/word/settings.xml";
    const FakeNotes* footnotes = nullptr; // given to every input's part
    const FakeNotes* endnotes = nullptr;
};

// Merges the three settings parts made from the children.
ooxmltest::PartMerge mergeSettings(const std::string (&children)[3], const MergeOptions& options = MergeOptions());
// Merges three whole settings parts.
ooxmltest::PartMerge mergeSettingsTexts(const std::string (&texts)[3], const MergeOptions& options = MergeOptions());

// The merged root's children, "prefix:name" each, space separated.
std::string childNames(const std::string& text);
// The element `prefix:name` under the root as text ("" when missing), with
// its namespace declarations left out.
std::string childXml(const std::string& text, const std::string& qualifiedName);

} // namespace settingstest

#endif
