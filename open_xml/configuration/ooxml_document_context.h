#ifndef DOVETEL_OPEN_XML_CONFIGURATION_OOXML_DOCUMENT_CONTEXT_H
#define DOVETEL_OPEN_XML_CONFIGURATION_OOXML_DOCUMENT_CONTEXT_H

// State that the parts and directories of one package input share. Written
// while its document reads the package (one thread), read afterwards. It
// carries the package options the merge started with.

#include "core/i18n/locale_name.h"
#include "open_xml/configuration/ooxml_merge_options.h"

#include <boost/shared_ptr.hpp>

#include <array>

namespace ooxml {

class PartPath;
typedef boost::shared_ptr<PartPath> PartPathSPtr;

class OoxmlDocumentContext {
public:
    enum LocaleKind {
        bidiLocale = 0,     // complex script
        eastAsiaLocale = 1, // East Asian
        otherLocale = 2,    // everything else
    };
    typedef std::array<i18n::DashLocale, 3> Locales;

    explicit OoxmlDocumentContext(const MergeOptions& options = MergeOptions()) : packageOptions_(options) {}

    const MergeOptions& packageOptions() const { return packageOptions_; }

    // The input's main theme part; empty until the format document sets it.
    const PartPathSPtr& mainThemePath() const { return mainThemePath_; }
    void setMainThemePath(const PartPathSPtr& path) { mainThemePath_ = path; }

    // The input's default languages, by LocaleKind; empty until read.
    const Locales& defaultLocales() const { return defaultLocales_; }
    Locales& mutableDefaultLocales() { return defaultLocales_; }

private:
    MergeOptions packageOptions_;
    PartPathSPtr mainThemePath_;
    Locales defaultLocales_;
};

typedef boost::shared_ptr<OoxmlDocumentContext> OoxmlDocumentContextSPtr;

} // namespace ooxml

#endif
