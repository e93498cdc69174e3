# A library for LD_PRELOAD that has every folder refuse unnamed files, as file systems without
# them do, so that the tests of files written in place can run on the named road too. It is
# kept free of the sanitizers: it only passes calls on.
add_library(tf_refuse_unnamed_files SHARED ${CMAKE_CURRENT_LIST_DIR}/RefuseUnnamedFiles.cpp)
target_compile_options(tf_refuse_unnamed_files PRIVATE -fno-sanitize=all)
target_link_options(tf_refuse_unnamed_files PRIVATE -fno-sanitize=all)
target_link_libraries(tf_refuse_unnamed_files PRIVATE ${CMAKE_DL_LIBS})
set_target_properties(tf_refuse_unnamed_files PROPERTIES LIBRARY_OUTPUT_DIRECTORY
                                                         ${CMAKE_CURRENT_BINARY_DIR})
set(TF_REFUSE_UNNAMED_FILES_LIBRARY
    ${CMAKE_CURRENT_BINARY_DIR}/${CMAKE_SHARED_LIBRARY_PREFIX}tf_refuse_unnamed_files${CMAKE_SHARED_LIBRARY_SUFFIX}
    CACHE INTERNAL "The library that refuses unnamed files")

# Where the tests look at their files' roads (UnnamedFiles.h), and where they load the library.
add_library(tf_test_unnamed_files ${CMAKE_CURRENT_LIST_DIR}/UnnamedFiles.cpp)
target_compile_definitions(tf_test_unnamed_files
                           PRIVATE TF_REFUSE_UNNAMED_FILES_LIBRARY="${TF_REFUSE_UNNAMED_FILES_LIBRARY}")
add_dependencies(tf_test_unnamed_files tf_refuse_unnamed_files)

# Registers the gtest program `name` once more, its tests named "NamedRoad." + their name, with
# the library loaded: every file that would have no name until complete has a hidden one.
function(tf_add_gtest_on_the_named_road name)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_PREFIX NamedRoad.
                       PROPERTIES LABELS ${ARGN} TIMEOUT 300
                       ENVIRONMENT "LD_PRELOAD=${TF_REFUSE_UNNAMED_FILES_LIBRARY}"
                       ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::verify_asan_link_order=0")
endfunction()
