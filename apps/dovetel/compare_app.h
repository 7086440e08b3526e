#ifndef DOVETEL_APPS_DOVETEL_COMPARE_APP_H
#define DOVETEL_APPS_DOVETEL_COMPARE_APP_H

#include "core/error/object/error.h"

#include <string>

// The compare mode: renders leg 1 and leg 2 as marked-up plain text,
// compares them and writes the difference report to the result file, as
// an HTML fragment ("docx-vessa-1.0") or as prefixed lines ("docx-plain-1.0").
class CompareApp {
public:
    // 0 when the report was written; 1 for a missing option or any failure,
    // which is logged. A failed run leaves no result file of its own behind.
    static int main();

private:
    friend class CompareAppTest;

    [[nodiscard]] static qv::ECode compare(const std::string& protocol, const std::string& leg1File,
                                           const std::string& leg2File, const std::string& resultFile);
};

#endif
