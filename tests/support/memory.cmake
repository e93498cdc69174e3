add_library(tf_test_memory ${CMAKE_CURRENT_LIST_DIR}/MemoryLimit.cpp)
