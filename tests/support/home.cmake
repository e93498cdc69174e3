add_library(tf_test_home ${CMAKE_CURRENT_LIST_DIR}/ScopedHome.cpp ${CMAKE_CURRENT_LIST_DIR}/SmallFileSystem.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ReadOnlyMount.cpp)
target_link_libraries(tf_test_home PUBLIC tf_foundation)
