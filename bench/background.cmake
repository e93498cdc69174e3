# The cluster-tree build on the background queue while busy programs fill every core, against
# the same build on a queue at normal priority.
tf_add_bench(bench_background_priority
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BackgroundPriorityBench.cpp
  LIBS tf_map tf_dispatch)
