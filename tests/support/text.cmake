add_library(tf_test_text ${CMAKE_CURRENT_LIST_DIR}/RepeatedText.cpp)
