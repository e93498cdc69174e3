# The map screen's handling of a region change (the regrouping and the count labels, over the
# views it answers) at 10,000, 100,000 and 1,000,000 annotations.
tf_add_bench(bench_map_screen
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MapScreenRegionChangeBench.cpp
  LIBS tf_map_screen tf_test_device)
add_dependencies(bench_map_screen tf_bundle)
# What the map screen leaves the process holding with a million stored transmitters on its map.
tf_add_bench(bench_map_screen_memory
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MapScreenMemoryBench.cpp
  LIBS tf_map_screen tf_data tf_test_device tf_test_home)
add_dependencies(bench_map_screen_memory tf_bundle)
