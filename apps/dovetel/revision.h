#ifndef DOVETEL_APPS_DOVETEL_REVISION_H
#define DOVETEL_APPS_DOVETEL_REVISION_H

#include <string>

// "Rev. dovetel-files/<platform>/<release>/<change> (<year>/<month>/<day>)."
std::string revisionText();

#endif
