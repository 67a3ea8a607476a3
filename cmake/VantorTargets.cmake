# Helpers that make one target per folder from the sources found there, so that
# adding a file to a folder needs no edit of its CMakeLists.txt.

# vantor_collect_sources(<out-var> DIRS <dir>... [EXCLUDE <file>...] [FILES <file>...])
# Collects the .cpp/.cc files directly in each DIR (relative to the current source dir),
# minus EXCLUDE, plus FILES.
function(vantor_collect_sources out)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE;FILES" ${ARGN})
  set(found)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.cc")
    list(APPEND found ${srcs})
  endforeach()
  foreach(file IN LISTS ARG_FILES)
    get_filename_component(abs "${file}" ABSOLUTE)
    if(EXISTS "${abs}")
      list(APPEND found "${abs}")
    endif()
  endforeach()
  foreach(file IN LISTS ARG_EXCLUDE)
    get_filename_component(abs "${file}" ABSOLUTE)
    list(REMOVE_ITEM found "${abs}")
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# vantor_precompile(<target> [MESSAGES] [<header>...]): with PRECOMPILED_HEADERS, the headers
# (and with MESSAGES the client protocol's messages, a header of megabytes that most rooms'
# files include) are parsed once for the target instead of once in each of its files, and so
# are seen first in every file.
function(vantor_precompile target)
  cmake_parse_arguments(ARG "MESSAGES" "" "" ${ARGN})
  set(headers ${ARG_UNPARSED_ARGUMENTS})
  if(ARG_MESSAGES)
    list(APPEND headers <Common/game_client.pb.h>)
  endif()
  if(PRECOMPILED_HEADERS AND headers)
    target_precompile_headers(${target} PRIVATE ${headers})
  endif()
endfunction()

# vantor_add_library(<name> DIRS ... [EXCLUDE ...] [FILES ...] [PUBLIC_INCLUDES ...] [DEPS ...]
#                    [MESSAGES])
# A static library of the folder's sources; an interface library while the folder is
# still empty, so dependants can already name it. MESSAGES: most of its files include the
# client protocol's messages, which are precompiled.
function(vantor_add_library name)
  cmake_parse_arguments(ARG "MESSAGES" "" "DIRS;EXCLUDE;FILES;PUBLIC_INCLUDES;DEPS" ${ARGN})
  vantor_collect_sources(srcs DIRS ${ARG_DIRS} EXCLUDE ${ARG_EXCLUDE} FILES ${ARG_FILES})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${ARG_PUBLIC_INCLUDES})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    if(ARG_MESSAGES)
      vantor_precompile(${name} MESSAGES)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ARG_PUBLIC_INCLUDES})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# vantor_add_test_dir(<dir> LIBS ... [LOCK <resource>] [COST <seconds>] [PROCESSORS <n>]
#                     [MESSAGES]): one GoogleTest program per folder of tests/; with LOCK,
# its tests never run at the same time as another test holding that resource; with COST, ctest
# takes each of its tests for that long until it has timed them; with PROCESSORS, ctest counts
# each of its tests as that many of the parallel jobs it runs. GoogleTest and GoogleMock are
# precompiled, and with MESSAGES the client protocol's messages too.
function(vantor_add_test_dir dir)
  cmake_parse_arguments(ARG "MESSAGES" "LOCK;COST;PROCESSORS" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  set(target test_${dir})
  set(properties)
  if(ARG_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_LOCK})
  endif()
  if(ARG_COST)
    list(APPEND properties COST ${ARG_COST})
  endif()
  if(ARG_PROCESSORS)
    list(APPEND properties PROCESSORS ${ARG_PROCESSORS})
  endif()
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} testsupport testsupport_main GTest::gtest GTest::gmock)
  set(messages)
  if(ARG_MESSAGES)
    set(messages MESSAGES)
  endif()
  vantor_precompile(${target} ${messages} <gmock/gmock.h>)
  if(UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
  endif()
  gtest_discover_tests(${target}
    WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${dir}"
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VANTOR_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ${properties})
endfunction()

# vantor_add_bench(<name> SOURCES ... LIBS ...): a benchmark program, built but never run as a test.
function(vantor_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark_main)
endfunction()
