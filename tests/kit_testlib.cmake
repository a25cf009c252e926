# The kit's test library: a shared object that exports the resource library's lookup
# and registration functions, built beside kit_tests (the program folder of the test
# binary) as "TestMod.DLL". Include from tests/CMakeLists.txt after the layer tests:
#   include(${CMAKE_CURRENT_SOURCE_DIR}/kit_testlib.cmake)
add_library(kit_testlib SHARED ${CMAKE_CURRENT_LIST_DIR}/kit/library_testmodule.c)
target_include_directories(kit_testlib PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(kit_testlib PROPERTIES
  PREFIX "" OUTPUT_NAME "TestMod" SUFFIX ".DLL"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
if(TARGET kit_tests)
  add_dependencies(kit_tests kit_testlib)
  target_compile_definitions(kit_tests PRIVATE
    VORPEX_KIT_TESTLIB="$<TARGET_FILE:kit_testlib>")
endif()
