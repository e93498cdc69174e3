# Programs started by tests: any program (tf_test_process), and the app's own binary with a clean
# environment and the build's bundle (tf_test_app).
add_library(tf_test_process STATIC ${CMAKE_CURRENT_LIST_DIR}/Process.cpp)
target_link_libraries(tf_test_process PUBLIC Threads::Threads)

add_library(tf_test_app STATIC ${CMAKE_CURRENT_LIST_DIR}/AppProcess.cpp)
target_link_libraries(tf_test_app PUBLIC tf_test_process)
target_compile_definitions(tf_test_app PRIVATE TF_APP_BINARY="$<TARGET_FILE:transmitter-finder>"
                                               TF_BUNDLE_DIR="${TF_BUNDLE_DIR}")
add_dependencies(tf_test_app transmitter-finder tf_bundle)
