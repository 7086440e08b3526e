#ifndef DOVETEL_CORE_PRIMITIVE_SYSTEM_LOCAL_PATH_H
#define DOVETEL_CORE_PRIMITIVE_SYSTEM_LOCAL_PATH_H

// A path that names a file or directory of the local file system.

#include "core/primitive/system/path.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace primitive {

class LocalPath;
typedef boost::shared_ptr<LocalPath> LocalPathSPtr;

class LocalPath : public Path {
public:
    // The text without one trailing "/"; "/" itself stays.
    static std::string localizeToPlatform(const std::string& text);

private:
    friend class LocalPathFactory;
    explicit LocalPath(std::string value);
};

class LocalPathFactory {
public:
    static LocalPathSPtr create(const std::string& text);
};

} // namespace primitive

#endif
