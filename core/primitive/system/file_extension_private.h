#ifndef DOVETEL_CORE_PRIMITIVE_SYSTEM_FILE_EXTENSION_PRIVATE_H
#define DOVETEL_CORE_PRIMITIVE_SYSTEM_FILE_EXTENSION_PRIVATE_H

#include "core/primitive/system/file_extension.h"

namespace primitive {
namespace detail {

// The object behind FileExtension::nil, usable before static initialisation
// of this module has run.
const FileExtensionSPtr& nilExtension();

} // namespace detail
} // namespace primitive

#endif
