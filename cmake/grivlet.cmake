# grivlet_module(<target> <source dir> [deps...])
# A static library of every .cpp below <source dir>; an empty folder gives an
# interface library so that the dependency chain stays intact.
function(grivlet_module target dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARGN})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARGN})
  endif()
endfunction()

# grivlet_link(<target> libs...): PUBLIC or INTERFACE, whichever the module is.
function(grivlet_link target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${target} INTERFACE ${ARGN})
  else()
    target_link_libraries(${target} PUBLIC ${ARGN})
  endif()
endfunction()

# grivlet_test(<name> <source dir> [deps...] [LABELS l...])
# One GoogleTest executable of every .cpp in tests/<source dir>, registered with CTest.
# A listed folder without sources is an error: its tests would silently not run.
function(grivlet_test name dir)
  cmake_parse_arguments(T "" "" "LABELS;DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT srcs)
    message(FATAL_ERROR "tests/${dir} is listed in tests/CMakeLists.txt but has no .cpp files")
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_DEPS} grivlet_testsupport GTest::gtest GTest::gtest_main)
  set(labels ${T_LABELS})
  if(NOT labels)
    set(labels unit)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES LABELS "${labels}" ENVIRONMENT "GRIVLET_SOURCE_DIR=${CMAKE_SOURCE_DIR};GRIVLET_BINARY_DIR=${CMAKE_BINARY_DIR};QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()
