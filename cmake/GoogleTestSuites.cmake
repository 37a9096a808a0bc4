# add_googletest_suites(TARGET SECONDS_PER_TEST N
#                       [LABELS ...] [FIXTURES_REQUIRED ...] [ENVIRONMENT ...])
#
# One ctest test per GoogleTest suite of TARGET: `TARGET --gtest_filter=S.*`,
# run through CMAKE_CROSSCOMPILING_EMULATOR. Under Wine every ctest test
# starts a prefix and a display of its own, which costs more than most single
# tests do; a suite's tests share one, each still in its own fixture. A
# suite's tests are written to run together: tests that need a process of
# their own stay apart by being in suites of their own.
#
# The suites are listed after every build of TARGET (--gtest_list_tests),
# and ctest reads that list. A suite's timeout is 60 s plus SECONDS_PER_TEST
# for each of its tests (QV_RUN_LIMIT, for the emulator, 10 s less), and its
# COST its number of tests, so the longest suites start first. A suite whose
# run fails keeps its run's logs in wine-logs/<suite> (QV_RUN_LOGS).
#
# WINE10_STAGE: each suite runs again as wine10.<suite>, labelled wine10, in
# Debian 13's Wine 10 (tests/harness/wines.py), with that stage entered
# into its root: the test program reads its modules there.
function(add_googletest_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SECONDS_PER_TEST;WINE10_STAGE"
    "LABELS;FIXTURES_REQUIRED;ENVIRONMENT")
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.txt)
  set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(command ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${target}>)

  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DLIST_FILE=${list_file}
      -P ${CMAKE_SOURCE_DIR}/cmake/list-googletest-suites.cmake -- ${command}
    COMMENT "Listing the suites of ${target}"
    VERBATIM)

  # Each word bracket-quoted, so that lists and spaces pass through whole.
  set(quoted_command "")
  foreach(word IN LISTS command)
    string(APPEND quoted_command " [==[${word}]==]")
  endforeach()
  set(properties "")
  foreach(property LABELS FIXTURES_REQUIRED)
    if(arg_${property})
      string(APPEND properties " ${property} [==[${arg_${property}}]==]")
    endif()
  endforeach()
  set(wine10_properties "")
  if(arg_FIXTURES_REQUIRED)
    set(wine10_properties " FIXTURES_REQUIRED [==[${arg_FIXTURES_REQUIRED}]==]")
  endif()

  file(GENERATE OUTPUT ${tests_file} CONTENT
"# Made by add_googletest_suites(${target}): one test per listed suite.
if(NOT EXISTS [==[${list_file}]==])
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
  return()
endif()
file(STRINGS [==[${list_file}]==] suites)
foreach(entry IN LISTS suites)
  string(REGEX MATCH \"^([^ ]+) ([0-9]+)$\" matched \"\${entry}\")
  set(suite \"\${CMAKE_MATCH_1}\")
  set(count \"\${CMAKE_MATCH_2}\")
  math(EXPR timeout \"60 + \${count} * ${arg_SECONDS_PER_TEST}\")
  add_test(\"\${suite}\"${quoted_command} \"--gtest_filter=\${suite}.*\")
  # The emulator stops the suite a little earlier, and prints what it said
  # and what still ran; ctest's own kill prints nothing. A failed run's logs
  # stay in wine-logs/<suite>.
  math(EXPR limit \"\${timeout} - 10\")
  set(logs [==[${CMAKE_CURRENT_BINARY_DIR}/wine-logs]==])
  set(environment [==[${arg_ENVIRONMENT}]==] QV_RUN_LIMIT=\${limit} \"QV_RUN_LOGS=\${logs}/\${suite}\")
  set_tests_properties(\"\${suite}\" PROPERTIES
    WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]
    TIMEOUT \${timeout} COST \${count} ENVIRONMENT \"\${environment}\"${properties})
  if(NOT [==[${arg_WINE10_STAGE}]==] STREQUAL \"\")
    add_test(\"wine10.\${suite}\"${quoted_command} \"--gtest_filter=\${suite}.*\")
    set(environment [==[${arg_ENVIRONMENT}]==] QV_RUN_LIMIT=\${limit} \"QV_RUN_LOGS=\${logs}/wine10.\${suite}\"
      QV_WINE_SYSTEM=debian13 [==[QV_ENTER=${arg_WINE10_STAGE}]==])
    set_tests_properties(\"wine10.\${suite}\" PROPERTIES
      WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]
      TIMEOUT \${timeout} COST \${count} ENVIRONMENT \"\${environment}\" LABELS wine10${wine10_properties})
  endif()
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${tests_file})
endfunction()
