# One place that sets warnings, float rules and sanitizers for every target.

set(VOSK_WARNINGS -Wall -Wextra)
set(VOSK_FLOAT_RULES -ffp-contract=off -fno-fast-math)

# Hundreds of test programs each link most of the game: lld links one
# several times faster than the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VOSK_HAVE_LLD)
if(VOSK_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# The sanitizer suite builds the subsystem libraries as shared ones: its
# hundreds of test programs then share one copy of the game.
option(VOSK_SHARED_LIBS "Build the subsystem libraries as shared libraries" OFF)

# The test and benchmark programs each link most of the game, hundreds of
# times over; without their debug information the builds fit a CI machine's
# disk. The game's libraries keep line tables (-g1), all that profiles,
# back traces and the sanitizers' reports need: full debug information was
# a quarter of the optimised build's compile time.
option(VOSK_FULL_DEBUG "Keep full debug information in the libraries and the test and benchmark programs" OFF)

function(vosk_program_size_options target)
  if(VOSK_FULL_DEBUG)
    return()
  endif()
  if(VOSK_SANITIZE)
    # Not position-independent: no relocation for each of the sanitizer's
    # many global records.
    target_link_options(${target} PRIVATE -no-pie)
  elseif(NOT VOSK_TSAN AND NOT VOSK_FUZZ)
    # The link strips the program's own debug information too, so it is not
    # made: a quarter of each test's compile time.
    target_compile_options(${target} PRIVATE -g0)
    target_link_options(${target} PRIVATE LINKER:--strip-debug)
  endif()
endfunction()

function(vosk_target_options target)
  target_compile_options(${target} PRIVATE ${VOSK_WARNINGS} ${VOSK_FLOAT_RULES})
  if(NOT VOSK_FULL_DEBUG)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
  endif()
  if(VOSK_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -g1)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    target_compile_definitions(${target} PRIVATE VOSK_SANITIZE=1)
  endif()
  if(VOSK_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
    target_compile_definitions(${target} PRIVATE VOSK_TSAN=1)
  endif()
  if(VOSK_FUZZ)
    # Line tables are all the reports need, as in the sanitizer build.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined -g1)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    target_compile_definitions(${target} PRIVATE VOSK_SANITIZE=1 VOSK_FUZZING=1)
  endif()
endfunction()

# The layers, bottom first: one source folder per line of cmake/layers.txt.
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/layers.txt VOSK_LAYERS REGEX "^[^# \t]")
set_property(GLOBAL PROPERTY VOSK_LAYER_LIBRARIES "")

# vosk_library(NAME [DIR dir] [SOURCES ...] [EXCLUDE regex] [DEPS ...])
# Globs DIR/*.cpp (DIR defaults to the current folder) into a library (static
# unless VOSK_SHARED_LIBS) whose public include root is the repository root.
function(vosk_library name)
  cmake_parse_arguments(ARG "" "DIR;EXCLUDE" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  list(APPEND srcs ${ARG_SOURCES})
  if(NOT srcs)
    # A folder that has only headers so far still gives a linkable library.
    # CONFIGURE leaves an unchanged file alone, so a re-configure rebuilds nothing.
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp CONTENT "")
    set(srcs ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
  endif()
  if(VOSK_SHARED_LIBS)
    add_library(${name} SHARED ${srcs})
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  vosk_target_options(${name})
  # The layer is that of the folder whose CMakeLists.txt declares the library.
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  list(FIND VOSK_LAYERS "${folder}" layer)
  if(layer LESS 0)
    message(FATAL_ERROR "library ${name}: its folder ${folder}/ is not in cmake/layers.txt")
  endif()
  set_target_properties(${name} PROPERTIES VOSK_LAYER ${layer} VOSK_FOLDER ${folder})
  set_property(GLOBAL APPEND PROPERTY VOSK_LAYER_LIBRARIES ${name})
endfunction()

# Fails the configure step when a library links one of its own or a higher
# layer, so the libraries stay a graph without cycles.
function(vosk_check_layers)
  get_property(libs GLOBAL PROPERTY VOSK_LAYER_LIBRARIES)
  foreach(lib IN LISTS libs)
    get_target_property(layer ${lib} VOSK_LAYER)
    get_target_property(folder ${lib} VOSK_FOLDER)
    get_target_property(deps ${lib} LINK_LIBRARIES)
    foreach(dep IN LISTS deps)
      if(TARGET ${dep})
        get_target_property(depLayer ${dep} VOSK_LAYER)
        if(NOT depLayer STREQUAL "depLayer-NOTFOUND" AND NOT depLayer LESS layer)
          get_target_property(depFolder ${dep} VOSK_FOLDER)
          message(FATAL_ERROR "library ${lib} (${folder}/) links ${dep} (${depFolder}/), which is not below it in cmake/layers.txt")
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

# vosk_executable(NAME SOURCES ... DEPS ...)
function(vosk_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  vosk_target_options(${name})
endfunction()

# A test program's own code; the game it tests keeps the build's level.
function(vosk_test_program_options target)
  vosk_target_options(${target})
  vosk_program_size_options(${target})
  # -Og compiles a test source in two thirds of -O2's time, and the suite
  # runs as fast: the game's code it calls is most of its time.
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Og>)
  # GCC loses the system-header mark of code read from a precompiled header,
  # so its false alarms inside std::string's inlined copies show up; the
  # sanitizer build still catches a real overrun.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread>)
endfunction()

# Parsing Google Test and the standard headers most tests use was up to half
# of a test source's compile time: they are parsed once a build, into one
# precompiled header that every test program reuses.
function(vosk_test_pch)
  if(TARGET vosk_test_pch)
    return()
  endif()
  add_library(vosk_test_pch OBJECT ${CMAKE_SOURCE_DIR}/tests/common/TestPch.cpp)
  target_link_libraries(vosk_test_pch PRIVATE GTest::gtest)
  vosk_test_program_options(vosk_test_pch)
  target_precompile_headers(vosk_test_pch PRIVATE
    <gtest/gtest.h> <algorithm> <cmath> <cstring> <filesystem> <fstream>
    <functional> <memory> <random> <string> <thread> <vector>)
endfunction()

# vosk_tests(FOLDER LIBS ... [LABELS ...])
# Every tests/<folder>/*_test.cpp becomes its own test program, so one unit's
# failing build never hides another's results. Google Test allocates through
# the game heap too, so test programs run with a 48 MB heap.
function(vosk_tests)
  cmake_parse_arguments(ARG "" "FOLDER" "LIBS;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  include(GoogleTest)
  vosk_test_pch()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  string(REPLACE "/" "_" prefix "${ARG_FOLDER}")
  foreach(src IN LISTS tests)
    get_filename_component(stem ${src} NAME_WE)
    set(exe test_${prefix}_${stem})
    add_executable(${exe} ${src})
    target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${exe} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    vosk_test_program_options(${exe})
    target_precompile_headers(${exe} REUSE_FROM vosk_test_pch)
    gtest_discover_tests(${exe}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${ARG_FOLDER};${ARG_LABELS}" ENVIRONMENT "VOSK_TEST_SOURCE=${CMAKE_CURRENT_SOURCE_DIR}"
      ENVIRONMENT_MODIFICATION "VOSK_HEAP_SIZE=set:50331648")
  endforeach()
endfunction()

# vosk_benchmarks(FOLDER LIBS ...): every bench/<folder>/*.cpp is one program.
# Like the test programs, benchmarks build their inputs through the game heap,
# so bench/BenchHeap.cpp gives each the tests' 48 MB heap by default.
function(vosk_benchmarks)
  cmake_parse_arguments(ARG "" "FOLDER" "LIBS" ${ARGN})
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  string(REPLACE "/" "_" prefix "${ARG_FOLDER}")
  foreach(src IN LISTS benches)
    get_filename_component(stem ${src} NAME_WE)
    set(exe bench_${prefix}_${stem})
    add_executable(${exe} ${src} ${CMAKE_SOURCE_DIR}/bench/BenchHeap.cpp)
    target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${exe} PRIVATE ${ARG_LIBS} benchmark::benchmark)
    vosk_target_options(${exe})
    vosk_program_size_options(${exe})
  endforeach()
endfunction()

# vosk_fuzzer(NAME SOURCE LIBS ...): a libFuzzer target; its seed corpus is
# fuzz/corpus/NAME/ and the test script runs it for a fixed time.
function(vosk_fuzzer name)
  cmake_parse_arguments(ARG "" "SOURCE" "LIBS" ${ARGN})
  add_executable(fuzz_${name} ${ARG_SOURCE})
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
  vosk_target_options(fuzz_${name})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
endfunction()
