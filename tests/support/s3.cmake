# An S3-compatible server on loopback (moto_server, signatures checked) and a loopback server
# that answers badly on purpose, for the storage client and the cloud check's tests.
find_package(CURL REQUIRED)
find_package(pugixml REQUIRED)
add_library(tf_test_s3 STATIC
  ${CMAKE_CURRENT_LIST_DIR}/s3/FaultServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/s3/MotoServer.cpp)
target_link_libraries(tf_test_s3 PUBLIC tf_storage tf_test_process Threads::Threads PRIVATE CURL::libcurl pugixml::pugixml)
