# The list reader over long lines against ordinary lines of the same size.
tf_add_bench(tf_bench_list
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/store/ListReaderBenchmark.cpp
  LIBS tf_data tf_test_text)
