# Third-party code, all of it from Debian packages (see scripts/install-deps).

# --- BLAKE3: the official C implementation that librust-blake3-dev ships. ---
# launcher_find_sources(VAR GLOB MARKER DOC): sets the cache entry VAR to the
# newest folder matching GLOB that holds MARKER, unless VAR is set already.
# Nothing is cached while no such folder exists, so a configure run before
# scripts/install-deps does not keep failing after it.
function(launcher_find_sources var pattern marker doc)
  if(NOT "${${var}}" STREQUAL "")
    return()
  endif()
  file(GLOB _dirs LIST_DIRECTORIES true "${pattern}")
  list(SORT _dirs COMPARE NATURAL ORDER DESCENDING)
  foreach(_dir IN LISTS _dirs)
    if(EXISTS "${_dir}/${marker}")
      set(${var} "${_dir}" CACHE PATH "${doc}" FORCE)
      return()
    endif()
  endforeach()
endfunction()

launcher_find_sources(BLAKE3_SOURCE_DIR "/usr/share/cargo/registry/blake3-*/c" blake3.h
                      "BLAKE3 C sources")
if(NOT EXISTS "${BLAKE3_SOURCE_DIR}/blake3.h")
  message(FATAL_ERROR "BLAKE3 C sources not found; run scripts/install-deps")
endif()
if(WIN32)
  set(_blake3_asm_suffix "x86-64_windows_gnu.S")
else()
  set(_blake3_asm_suffix "x86-64_unix.S")
endif()
add_library(blake3 STATIC
  "${BLAKE3_SOURCE_DIR}/blake3.c"
  "${BLAKE3_SOURCE_DIR}/blake3_dispatch.c"
  "${BLAKE3_SOURCE_DIR}/blake3_portable.c"
  "${BLAKE3_SOURCE_DIR}/blake3_sse2_${_blake3_asm_suffix}"
  "${BLAKE3_SOURCE_DIR}/blake3_sse41_${_blake3_asm_suffix}"
  "${BLAKE3_SOURCE_DIR}/blake3_avx2_${_blake3_asm_suffix}"
  "${BLAKE3_SOURCE_DIR}/blake3_avx512_${_blake3_asm_suffix}")
target_include_directories(blake3 SYSTEM PUBLIC "${BLAKE3_SOURCE_DIR}")
set_target_properties(blake3 PROPERTIES POSITION_INDEPENDENT_CODE ON)

# --- Brotli. ---
if(WIN32)
  # Built from the sources that `apt-get source brotli` unpacks.
  launcher_find_sources(BROTLI_SOURCE_DIR "${PROJECT_SOURCE_DIR}/.deps/brotli-*"
                        c/include/brotli/decode.h "Brotli sources (apt-get source brotli)")
  if(NOT EXISTS "${BROTLI_SOURCE_DIR}/c/include/brotli/decode.h")
    message(FATAL_ERROR "Brotli sources not found; run scripts/install-deps")
  endif()
  file(GLOB _brotli_common "${BROTLI_SOURCE_DIR}/c/common/*.c")
  file(GLOB _brotli_dec "${BROTLI_SOURCE_DIR}/c/dec/*.c")
  file(GLOB _brotli_enc "${BROTLI_SOURCE_DIR}/c/enc/*.c")
  add_library(brotli_common STATIC ${_brotli_common})
  target_include_directories(brotli_common SYSTEM PUBLIC "${BROTLI_SOURCE_DIR}/c/include")
  add_library(brotli_dec STATIC ${_brotli_dec})
  target_link_libraries(brotli_dec PUBLIC brotli_common)
  add_library(brotli_enc STATIC ${_brotli_enc})
  target_link_libraries(brotli_enc PUBLIC brotli_common)
  add_library(Brotli::decoder ALIAS brotli_dec)
  add_library(Brotli::encoder ALIAS brotli_enc)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
  pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
  add_library(Brotli::decoder ALIAS PkgConfig::BROTLIDEC)
  add_library(Brotli::encoder ALIAS PkgConfig::BROTLIENC)
endif()

# --- nlohmann-json (header only). The cross-build must not see the host's
# /usr/include, so the one folder is exposed through a link in the build tree. ---
set(NLOHMANN_JSON_INCLUDE "/usr/include/nlohmann" CACHE PATH "nlohmann-json headers")
if(NOT EXISTS "${NLOHMANN_JSON_INCLUDE}/json.hpp")
  message(FATAL_ERROR "nlohmann-json not found; run scripts/install-deps")
endif()
set(_json_root "${CMAKE_BINARY_DIR}/third_party_include")
file(MAKE_DIRECTORY "${_json_root}")
file(CREATE_LINK "${NLOHMANN_JSON_INCLUDE}" "${_json_root}/nlohmann" SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE "${_json_root}")
target_compile_definitions(nlohmann_json INTERFACE JSON_USE_IMPLICIT_CONVERSIONS=0)

# --- GoogleTest, built from Debian's sources with this build's own flags. ---
if(LAUNCHER_BUILD_TESTS)
  set(GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory("${GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
endif()

if(LAUNCHER_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
