# Script tests of the content: the checker on the shipped content, the checker's own self-test on
# a broken copy, and the art being what tools/make_art.py draws.
set(GALE_PYTHON /usr/bin/python3)
add_test(NAME content_check
  COMMAND ${GALE_PYTHON} ${CMAKE_SOURCE_DIR}/tools/check_content.py --content ${CMAKE_SOURCE_DIR}/assets)
add_test(NAME content_check_broken_copy
  COMMAND ${GALE_PYTHON} ${CMAKE_SOURCE_DIR}/tools/check_content.py --self-test --content ${CMAKE_SOURCE_DIR}/assets)
add_test(NAME content_art_current
  COMMAND ${GALE_PYTHON} ${CMAKE_SOURCE_DIR}/tools/check_content.py --art-current --content ${CMAKE_SOURCE_DIR}/assets)
set_tests_properties(content_check content_check_broken_copy content_art_current PROPERTIES
  LABELS content TIMEOUT 120)
