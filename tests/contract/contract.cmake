# The include contract, tested by building probes as game sources: through the public headers a
# probe builds; opening an internal header of the engine or the platform, by name, by a relative
# path or through a header of its own, fails the build with the reason. The probes link SDL so that
# the platform's internal header would otherwise compile and only the contract stops it.
set(CONTRACT_PROBES
  "public_only|"
  "internal_by_name|tessel/seams.hpp: No such file or directory"
  "internal_by_relative_path|error: reaches the internal header .*src/tessel/seams.hpp"
  "platform_internal_by_relative_path|error: reaches the internal header .*src/platform/internal.hpp"
  "game_header_reaching_internal|error: reaches the internal header .*src/tessel/xml.hpp")
foreach(row ${CONTRACT_PROBES})
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 probe)
  list(LENGTH row fields)
  add_library(contract_${probe} OBJECT EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/contract/${probe}.cpp)
  target_link_libraries(contract_${probe} PRIVATE game PkgConfig::SDL2)
  set_target_properties(contract_${probe} PROPERTIES CXX_COMPILER_LAUNCHER "${INCLUDE_CONTRACT};--")
  add_test(NAME include_contract.${probe}
    COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target contract_${probe})
  # The probes build in the suite's own build tree, so they run alone.
  set_tests_properties(include_contract.${probe} PROPERTIES RUN_SERIAL TRUE LABELS contract)
  list(GET row 1 reason)
  if(reason)
    set_tests_properties(include_contract.${probe} PROPERTIES PASS_REGULAR_EXPRESSION "${reason}")
  endif()
endforeach()
