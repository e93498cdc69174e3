# The around-the-user query over stores of 10,000 to 1,000,000 rows.
tf_add_bench(tf_bench_query
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/store/QueryBenchmark.cpp
          ${CMAKE_CURRENT_LIST_DIR}/store/BenchLists.cpp
  LIBS tf_data tf_test_home)
add_dependencies(tf_bench_query tf_bundle)
