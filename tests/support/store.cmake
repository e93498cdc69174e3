# The store's rows as a test or a benchmark counts them.
add_library(tf_test_store STATIC ${CMAKE_CURRENT_LIST_DIR}/StoreRows.cpp)
target_link_libraries(tf_test_store PUBLIC tf_persistence)
