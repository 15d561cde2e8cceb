# The game's own folders under src/, each one library. A library names the game folders it may
# include (GAME_USES); an include of any other game folder fails the build.
set(TANKS_GAME_FOLDERS ui account net tank battle hangar lobby shop app)

# tanks_library(name "dir1;dir2" [EXCLUDE file...] LIBS lib... [GAME_USES folder...])
# A shared library made of every .cpp under the given folders (re-globbed on each build, so a
# new file needs no edit here). Headers are included relative to src/ and to the repository
# root: #include "platform/engine/Scene.h", #include "protocol/Message.h".
function(tanks_library name dirs)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE;GAME_USES" ${ARGN})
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
    if(NOT TANKS_SANITIZE)
      # A call into a library this one does not link (a wrong-way dependency) fails here.
      target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
    if(DEFINED ARG_GAME_USES)
      tanks_check_includes(${name} "${dirs}" "${ARG_GAME_USES}")
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

# tanks_test(name SOURCES a.cpp b.cpp | GLOB  LIBS lib... [LABELS l...] [PROPERTIES p v...])
# A GoogleTest program registered with CTest test by test. GLOB takes every .cpp of the
# calling folder; PROPERTIES are CTest properties of every test of it.
function(tanks_test name)
  cmake_parse_arguments(ARG "GLOB" "" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(ARG_GLOB)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(APPEND sources ${found})
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE TANKS_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  include(GoogleTest)
  # An empty LABELS value would pair the names and values after it wrongly.
  set(properties TIMEOUT 120 ${ARG_PROPERTIES})
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ${properties})
endfunction()

# Fails the build of `name` when a file under its folders includes a game folder that is
# neither one of its own nor listed in `uses`. Re-run whenever one of those files changes.
function(tanks_check_includes name dirs uses)
  set(files)
  set(own)
  foreach(dir ${dirs})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    list(APPEND files ${found})
    get_filename_component(folder ${dir} NAME)
    list(APPEND own ${folder})
  endforeach()
  set(allowed ${own} ${uses})
  set(forbidden ${TANKS_GAME_FOLDERS})
  list(REMOVE_ITEM forbidden ${allowed})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.includes.ok)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=${name} "-DFORBIDDEN=${forbidden}" "-DFILES=${files}" -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
    COMMENT "Checking the includes of ${name}"
    VERBATIM)
  add_custom_target(${name}_includes DEPENDS ${stamp})
  add_dependencies(${name} ${name}_includes)
endfunction()
