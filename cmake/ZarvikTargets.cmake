# Helpers shared by the folder CMakeLists: every folder's sources are found by
# glob so adding a file never needs a CMake edit.

# zarvik_library(<target> [DEPS <targets...>])
# A static library of every .cpp below the calling folder (a folder without
# sources yet gives an interface library, so dependents still link).
function(zarvik_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# zarvik_tests(<folder> [DEPS <targets...>])
# One GoogleTest program per tested folder, labelled with the folder's name.
function(zarvik_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(target tests_${folder})
  add_executable(${target} ${srcs})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} test_support GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${target}
    PROPERTIES LABELS ${folder}
    DISCOVERY_TIMEOUT 60)
endfunction()

# zarvik_bench(<folder> [DEPS <targets...>])
function(zarvik_bench folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(bench_${folder} ${srcs})
  target_include_directories(bench_${folder} PRIVATE ${PROJECT_SOURCE_DIR})
  # Benchmarks also write their logs and settings into scratch folders.
  target_link_libraries(bench_${folder} PRIVATE ${ARG_DEPS} test_support benchmark::benchmark benchmark::benchmark_main)
endfunction()
