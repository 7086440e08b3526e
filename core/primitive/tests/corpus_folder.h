#ifndef DOVETEL_CORE_PRIMITIVE_TESTS_CORPUS_FOLDER_H
#define DOVETEL_CORE_PRIMITIVE_TESTS_CORPUS_FOLDER_H

// Where the tests find the third-party documents.

#include <cstdlib>
#include <string>

namespace dovetel_test {

// DOVETEL_CORPUS_DIR of the environment the tests run in, else the folder
// the build was configured with. The folder may be absent.
inline std::string corpusFolder() {
    const char* const given = std::getenv("DOVETEL_CORPUS_DIR");
    return given && *given ? std::string(given) : std::string(DOVETEL_CORPUS_DIR);
}

} // namespace dovetel_test

#endif
