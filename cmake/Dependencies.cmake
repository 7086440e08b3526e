find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS thread log program_options filesystem system date_time regex)
find_package(LibXml2 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(XercesC REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
find_path(DTL_INCLUDE_DIR dtl/dtl.hpp REQUIRED)
# The program's allocator (scripts/install-deps.sh installs it); without it
# the program runs on the C library's heap.
find_library(DOVETEL_MIMALLOC_LIBRARY NAMES mimalloc)
if(NOT DOVETEL_MIMALLOC_LIBRARY)
  message(STATUS "mimalloc not found: the program runs on the C library's heap")
endif()

# Boost.Log is built as a shared library on Debian.
add_library(dovetel_boost INTERFACE)
target_compile_definitions(dovetel_boost INTERFACE BOOST_LOG_DYN_LINK BOOST_ALL_NO_LIB)
target_link_libraries(dovetel_boost INTERFACE Boost::boost Threads::Threads)
