# Script tests of the content: the checker on the shipped content, the checker's own self-test on
# a broken copy, and the art and maps being what tools/make_art.py and tools/make_maps.py make.
set(GALE_PYTHON /usr/bin/python3)
add_test(NAME content_check
  COMMAND ${GALE_PYTHON} ${CMAKE_SOURCE_DIR}/tools/check_content.py --content ${CMAKE_SOURCE_DIR}/assets)
add_test(NAME content_check_broken_copy
  COMMAND ${GALE_PYTHON} ${CMAKE_SOURCE_DIR}/tools/check_content.py --self-test --content ${CMAKE_SOURCE_DIR}/assets)
add_test(NAME content_art_current
  COMMAND ${GALE_PYTHON} ${CMAKE_SOURCE_DIR}/tools/check_content.py --art-current --content ${CMAKE_SOURCE_DIR}/assets)
add_test(NAME content_maps_current
  COMMAND ${GALE_PYTHON} ${CMAKE_SOURCE_DIR}/tools/check_content.py --maps-current --content ${CMAKE_SOURCE_DIR}/assets)
set_tests_properties(content_check content_check_broken_copy content_art_current content_maps_current PROPERTIES
  LABELS content TIMEOUT 120)

# The map render tool draws the fixture map as the golden picture shows it.
if(TARGET render_map)
  add_test(NAME render_map_small
    COMMAND render_map maps/small.json 6 5 32 ${CMAKE_BINARY_DIR}/render_map_small.png
            --resources ${CMAKE_SOURCE_DIR}/tests/fixtures/tessel_view)
  add_test(NAME render_map_small_matches
    COMMAND ${CMAKE_COMMAND} -E compare_files ${CMAKE_BINARY_DIR}/render_map_small.png
            ${CMAKE_SOURCE_DIR}/tests/golden/render_map_small.png)
  set_tests_properties(render_map_small PROPERTIES FIXTURES_SETUP render_map_out
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
  set_tests_properties(render_map_small_matches PROPERTIES FIXTURES_REQUIRED render_map_out)
endif()
