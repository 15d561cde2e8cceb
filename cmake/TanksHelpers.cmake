# tanks_library(name "dir1;dir2" [EXCLUDE file...] LIBS lib...)
# A static library made of every .cpp under the given folders (re-globbed on each build, so a
# new file needs no edit here). Headers are included relative to src/ and to the repository
# root: #include "platform/engine/Scene.h", #include "protocol/Message.h".
function(tanks_library name dirs)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE" ${ARGN})
  set(sources)
  foreach(dir ${dirs})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX ".*/${ex}$")
  endforeach()
  if(sources)
    # Shared, so that components registering themselves from static initialisers are always
    # linked in (a static archive would drop their unreferenced object files).
    add_library(${name} SHARED ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

# tanks_test(name SOURCES a.cpp b.cpp | GLOB  LIBS lib... [LABELS l...])
# A GoogleTest program registered with CTest test by test. GLOB takes every .cpp of the
# calling folder.
function(tanks_test name)
  cmake_parse_arguments(ARG "GLOB" "" "SOURCES;LIBS;LABELS" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(ARG_GLOB)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(APPEND sources ${found})
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE TANKS_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 120)
endfunction()
