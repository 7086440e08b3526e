# Boost, ICU, libxml2, minizip, zlib and the C++ runtime linked from their
# archives: the program then loads three shared libraries instead of
# fifteen, and resolves their symbols when it is linked rather than at
# every start. The compare mode's renderer still loads Xerces-C (and the
# shared ICU under it) when that mode runs.
if(DOVETEL_SANITIZE OR DOVETEL_FUZZ)
  set(_dovetel_static_default OFF)
else()
  set(_dovetel_static_default ON)
endif()
option(DOVETEL_STATIC_LIBS "Link Boost, ICU, libxml2, minizip and zlib statically" ${_dovetel_static_default})

find_package(Threads REQUIRED)
set(Boost_USE_STATIC_LIBS ${DOVETEL_STATIC_LIBS})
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

add_library(dovetel_boost INTERFACE)
target_compile_definitions(dovetel_boost INTERFACE BOOST_ALL_NO_LIB)
if(NOT DOVETEL_STATIC_LIBS)
  # Boost.Log names its namespace after the way it is linked.
  target_compile_definitions(dovetel_boost INTERFACE BOOST_LOG_DYN_LINK)
endif()
target_link_libraries(dovetel_boost INTERFACE Boost::boost Threads::Threads)

# Points a library found as a shared object at its archive, with what the
# archive needs after it.
function(_dovetel_use_archive target archive)
  find_library(DOVETEL_ARCHIVE_${archive} NAMES lib${archive}.a REQUIRED)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${DOVETEL_ARCHIVE_${archive}};${ARGN}")
  else()
    set_target_properties(${target} PROPERTIES
      IMPORTED_LOCATION ${DOVETEL_ARCHIVE_${archive}}
      IMPORTED_LOCATION_RELEASE ${DOVETEL_ARCHIVE_${archive}}
      IMPORTED_LOCATION_DEBUG ${DOVETEL_ARCHIVE_${archive}})
    set_property(TARGET ${target} APPEND PROPERTY INTERFACE_LINK_LIBRARIES ${ARGN})
  endif()
endfunction()

if(DOVETEL_STATIC_LIBS)
  find_library(DOVETEL_ARCHIVE_icudata NAMES libicudata.a REQUIRED)
  find_library(DOVETEL_ARCHIVE_lzma NAMES liblzma.a REQUIRED)
  _dovetel_use_archive(ICU::uc icuuc ${DOVETEL_ARCHIVE_icudata} ${CMAKE_DL_LIBS} m Threads::Threads)
  _dovetel_use_archive(ICU::i18n icui18n ICU::uc)
  _dovetel_use_archive(ZLIB::ZLIB z)
  _dovetel_use_archive(LibXml2::LibXml2 xml2 ${DOVETEL_ARCHIVE_lzma} ZLIB::ZLIB ICU::uc m)
  _dovetel_use_archive(PkgConfig::MINIZIP minizip ZLIB::ZLIB)
  # The C++ runtime from its archives too: at start nothing is left to look
  # up but the C library's symbols. Debian builds these archives
  # position-independent, so the program stays PIE. The runtime's symbols
  # stay inside the program, so the renderer, which loads the shared
  # runtime, binds to that one only.
  string(APPEND CMAKE_EXE_LINKER_FLAGS
    " -static-libstdc++ -static-libgcc -Wl,--exclude-libs,libstdc++.a:libgcc.a:libgcc_eh.a")
endif()
