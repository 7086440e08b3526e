#ifndef DOVETEL_DOCX_SETTING_MATHPR_SETTING_H
#define DOVETEL_DOCX_SETTING_MATHPR_SETTING_H

// m:mathPr merged child by child and written back in the schema's order.
// Two properties changed apart by both legs are settled: the math font
// always becomes "Cambria Math", and of two small-fraction switches the
// leg that changed it wins (both changed: the bytewise smaller text).

#include "docx/setting/setting_observer.h"

#include <cstddef>

namespace docx {

// The children of m:mathPr in schema order (16 names).
extern const char* const mathProperties[];
extern const std::size_t mathProperties_size;

class MathPrSetting : public SettingObserver {
public:
    struct xns {
        static const xml::NamespaceName m;
    };
    struct xelem {
        static const xml::ElementName mathPr;
        static const xml::ElementName mathFont;
        static const xml::ElementName smallFrac;
    };
    struct xattr {
        static const xml::AttributeName val;
    };
    static const std::string defaultFontName; // "Cambria Math"

    explicit MathPrSetting(const ooxml::PartBaseSPtr& part);

    // The dictionary of the properties, keyed by qualified name.
    [[nodiscard]] qv::ECode explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result);
    [[nodiscard]] qv::ECode onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode onPackObject(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& result) override;

private:
    [[nodiscard]] qv::ECode packDictionary(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& result);
    // The merged text as the element's m:val; an empty text written only when `keepEmpty`.
    [[nodiscard]] qv::ECode packText(const orvek::ObjectSPtr& merged, const xml::ElementName& name, bool keepEmpty,
                                     orvek::ObjectSPtr& result);

    orvek::DescriptorSPtr dictionary_;
    orvek::DescriptorSPtr element_;
    orvek::DescriptorSPtr elementFontName_;
    orvek::DescriptorSPtr elementSmallFrac_;
};

} // namespace docx

#endif
