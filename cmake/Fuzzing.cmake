# The fuzz targets of fuzz/ are built by clang with libFuzzer, as a project of their own beside
# this build, against whisper.cpp and ggml as this build made them. Each target runs once over
# its seed corpus as a test (label "unit"); scripts/fuzz.sh fuzzes them for a given time. Without
# clang there are no fuzz targets.
find_program(PARLAVINETTO_CLANG clang)
find_program(PARLAVINETTO_CLANGXX clang++)
if(NOT PARLAVINETTO_CLANG OR NOT PARLAVINETTO_CLANGXX)
  message(STATUS "No clang: the fuzz targets are not built")
  return()
endif()

include(ExternalProject)
set(PARLAVINETTO_FUZZ_DIR "${CMAKE_BINARY_DIR}/fuzz")
ExternalProject_Add(parlavinetto_fuzz
  SOURCE_DIR "${PROJECT_SOURCE_DIR}/fuzz"
  BINARY_DIR "${PARLAVINETTO_FUZZ_DIR}"
  LIST_SEPARATOR |
  CMAKE_ARGS
    -DCMAKE_C_COMPILER=${PARLAVINETTO_CLANG}
    -DCMAKE_CXX_COMPILER=${PARLAVINETTO_CLANGXX}
    -DCMAKE_C_COMPILER_LAUNCHER=${CCACHE_PROGRAM}
    -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE_PROGRAM}
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DPARLAVINETTO_NPM_DIR=${PARLAVINETTO_NPM_DIR}
    "-DPARLAVINETTO_WHISPER_LIBRARIES=$<TARGET_FILE:whisper>|$<TARGET_FILE:ggml>|$<TARGET_FILE:ggml-cpu>|$<TARGET_FILE:ggml-base>"
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  DEPENDS whisper ggml ggml-cpu ggml-base)

include("${PROJECT_SOURCE_DIR}/fuzz/Targets.cmake")
foreach(entry IN LISTS PARLAVINETTO_FUZZ_TARGETS)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 name)
  add_test(NAME fuzz_seeds.${name}
           COMMAND "${PARLAVINETTO_FUZZ_DIR}/fuzz_${name}" -runs=0 -close_fd_mask=1
                   "${PROJECT_SOURCE_DIR}/fuzz/corpus/${name}")
  set_tests_properties(fuzz_seeds.${name} PROPERTIES LABELS unit TIMEOUT 120)
endforeach()
