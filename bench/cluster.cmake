# The cluster tree against supercluster (Node.js), which bench/install-peers installs.
tf_add_bench(bench_cluster
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cluster_bench.cpp
  LIBS tf_map)
target_compile_definitions(bench_cluster PRIVATE TF_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}")
