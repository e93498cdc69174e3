# The list import against the sqlite3 command-line tool's .import of the same rows.
find_program(TF_SQLITE3_CLI sqlite3)
tf_add_bench(tf_bench_import
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/store/ImportBenchmark.cpp
          ${CMAKE_CURRENT_LIST_DIR}/store/BenchLists.cpp
  LIBS tf_data tf_test_home tf_test_store)
target_compile_definitions(tf_bench_import PRIVATE TF_SQLITE3_CLI="${TF_SQLITE3_CLI}")
add_dependencies(tf_bench_import tf_bundle)
