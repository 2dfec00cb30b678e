# One engine module is one folder: its .cpp files (less *_test.cpp) form the static library tw_<name>,
# and its *_test.cpp files form the GoogleTest executable tw_<name>_tests. Keeping each concern in its own
# target means a module's tests build and link only what that module really needs.
#
#   tw_module(<name> [DEPS <module>...] [TEST_DEPS <module or target>...] [TEST_LIBS <target>...])
#
# DEPS and TEST_DEPS name other modules without the tw_ prefix; TEST_LIBS are plain CMake targets
# (ZLIB::ZLIB, OpenSSL::Crypto) that only the tests link.
function(tw_module name)
  cmake_parse_arguments(M "" "" "DEPS;TEST_DEPS;TEST_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  if(tests)
    list(REMOVE_ITEM sources ${tests})
  endif()
  set(deps "")
  foreach(d IN LISTS M_DEPS)
    list(APPEND deps tw_${d})
  endforeach()
  if(sources)
    add_library(tw_${name} STATIC ${sources})
    target_include_directories(tw_${name} PUBLIC "${TW_ENGINE_INCLUDE}")
    target_link_libraries(tw_${name} PUBLIC ${deps})
  else()
    add_library(tw_${name} INTERFACE)
    target_include_directories(tw_${name} INTERFACE "${TW_ENGINE_INCLUDE}")
    target_link_libraries(tw_${name} INTERFACE ${deps})
  endif()
  if(TW_TESTS AND tests)
    set(test_deps "")
    foreach(d IN LISTS M_TEST_DEPS)
      list(APPEND test_deps tw_${d})
    endforeach()
    add_executable(tw_${name}_tests ${tests})
    target_link_libraries(tw_${name}_tests PRIVATE tw_${name} ${test_deps} ${M_TEST_LIBS} GTest::gtest_main)
    target_compile_definitions(tw_${name}_tests PRIVATE
      TW_CORPUS_DIR="${TW_CORPUS_DIR}"
      TW_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      TW_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/testdata")
    gtest_discover_tests(tw_${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${name}")
  endif()
endfunction()

# Adds, in the order given, those of the listed sub-folders that already hold a CMakeLists.txt.
function(tw_add_subdirs)
  foreach(dir IN LISTS ARGN)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
