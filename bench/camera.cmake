# The camera view's arithmetic: one layout pass and one recalibration over 1,000 points.
tf_add_bench(camera_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CameraGeometryBench.cpp
             LIBS tf_camera)
