# cmake -DLIST_FILE=FILE -P list-googletest-suites.cmake -- COMMAND...
#
# Runs COMMAND --gtest_list_tests and writes one line per suite to FILE:
# the suite's name and its number of tests ("Texts/ErrorBoxTest 4").
set(command "")
set(after_separator FALSE)
foreach(i RANGE 1 ${CMAKE_ARGC})
  if(i EQUAL CMAKE_ARGC)
    break()
  endif()
  if(after_separator)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(after_separator TRUE)
  endif()
endforeach()
if(NOT LIST_FILE OR NOT command)
  message(FATAL_ERROR "usage: cmake -DLIST_FILE=FILE -P list-googletest-suites.cmake -- COMMAND...")
endif()

execute_process(COMMAND ${command} --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "listing the tests failed (${result}):\n${listing}\n${errors}")
endif()

# A suite's line starts in the first column and ends in a dot (before any
# "  # TypeParam" comment); its tests follow, indented.
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #]+)\\.( |$)")
    if(suite)
      string(APPEND suites "${suite} ${count}\n")
    endif()
    set(suite "${CMAKE_MATCH_1}")
    set(count 0)
  elseif(suite AND line MATCHES "^  [^ ]")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(NOT suite)
  message(FATAL_ERROR "no suites in the listing:\n${listing}\n${errors}")
endif()
string(APPEND suites "${suite} ${count}\n")
file(WRITE "${LIST_FILE}" "${suites}")
