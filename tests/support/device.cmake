# The fake clock and the simulated device's scoped settings, for tests of what the platform's
# sensors, clock and screen drive.
add_library(tf_test_device ${CMAKE_CURRENT_LIST_DIR}/FakeClock.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/ScopedDevice.cpp)
target_link_libraries(tf_test_device PUBLIC tf_ui tf_dispatch)
