#include "core/xml/validator.h"

#include "core/error/qverror.h"
#include "core/logger/logger.h"

#include <libxml/tree.h>

namespace xml {

qv::ECode Validator::expectAlone(xmlNode* node) {
    if (!node) {
        LGR_LOG(lgr::Warning) << "element that's supposed to be alone is null";
        return QV_FAIL(qv::null, nullptr);
    }
    if (node->prev || node->next) {
        LGR_LOG(lgr::Warning) << "element that's supposed to be alone has siblings";
        return QV_FAIL(qv::tooMany, nullptr);
    }
    return qv::ok;
}

qv::ECode Validator::expectElement(xmlNode* node, const NamespaceName& prefix, const ElementName& name) {
    if (!node) {
        LGR_LOG(lgr::Warning) << "the expected xml element " << prefix << ":" << name << " is null";
        return QV_FAIL(qv::null, nullptr);
    }
    if (node->type != XML_ELEMENT_NODE) {
        LGR_LOG(lgr::Warning) << "Unexpected xml type " << static_cast<int>(node->type) << " instead of " << "1";
        return QV_FAIL(qv::unexpected, nullptr);
    }
    const char* nodeName = reinterpret_cast<const char*>(node->name);
    const bool nodeHasPrefix = node->ns && node->ns->prefix;
    if (prefix.isNil()) {
        if (!nodeHasPrefix) {
            if (name.text() == nodeName)
                return qv::ok;
            LGR_LOG(lgr::Warning) << "Unexpected xml element " << nodeName << " instead of " << name;
            return QV_FAIL(qv::unexpected, nullptr);
        }
        LGR_LOG(lgr::Warning) << "Unexpected xml element " << reinterpret_cast<const char*>(node->ns->prefix) << ":"
                              << nodeName << " instead of " << ":" << name;
        return QV_FAIL(qv::unexpected, nullptr);
    }
    if (!nodeHasPrefix)
        return QV_FAIL(qv::null, nullptr);
    const char* nodePrefix = reinterpret_cast<const char*>(node->ns->prefix);
    if (prefix.text() == nodePrefix && name.text() == nodeName)
        return qv::ok;
    LGR_LOG(lgr::Warning) << "Unexpected xml element " << nodePrefix << ":" << nodeName << " instead of " << prefix
                          << ":" << name;
    return QV_FAIL(qv::unexpected, nullptr);
}

} // namespace xml
