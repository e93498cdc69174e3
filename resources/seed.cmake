# The seed store, TransmittersDBCreator.sqlite, made at build time from the rows in
# seed/transmitters.csv under the model bundle/TransmittersDB.mom.
add_executable(seed-store-generator ${CMAKE_CURRENT_LIST_DIR}/seed/SeedStoreGenerator.cpp)
target_link_libraries(seed-store-generator PRIVATE tf_persistence)

set(seed_store ${TF_BUNDLE_DIR}/TransmittersDBCreator.sqlite)
add_custom_command(
  OUTPUT ${seed_store}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TF_BUNDLE_DIR}
  COMMAND seed-store-generator ${CMAKE_CURRENT_LIST_DIR}/bundle/TransmittersDB.mom
          ${CMAKE_CURRENT_LIST_DIR}/seed/transmitters.csv ${seed_store}
  DEPENDS seed-store-generator ${CMAKE_CURRENT_LIST_DIR}/bundle/TransmittersDB.mom
          ${CMAKE_CURRENT_LIST_DIR}/seed/transmitters.csv
  COMMENT "Making the seed store from seed/transmitters.csv"
  VERBATIM)
add_custom_target(tf_seed_store DEPENDS ${seed_store})
add_dependencies(tf_bundle tf_seed_store)
