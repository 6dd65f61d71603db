# Read by CTest (TEST_INCLUDE_FILES): registers one test per GoogleTest suite
# of a test program, run as `program --gtest_filter=Suite.*`. A suite runs in a
# process of its own, which keeps process-wide state from one suite out of the
# next, while the per-process start (sanitizer set-up, libraries) is paid once
# per suite instead of once per test case. Suites named in ISOLATED check what
# a process reads once (the bundle, the stored user); each of their cases gets
# a process of its own.
#
# quorbel_add_suites(PROGRAM NAME TIMEOUT ISOLATED [PROPERTY VALUE...]), with
# ISOLATED a comma-separated list. The list of tests is kept next to the
# program and read again only when the program is newer.
function(quorbel_add_suites program name timeout isolated)
  string(REPLACE "," ";" isolated "${isolated}")
  set(list_file "${program}.tests")
  if(NOT EXISTS "${program}")
    add_test("${name}.NOT_BUILT" "${program}")
    return()
  endif()
  if(NOT EXISTS "${list_file}" OR "${program}" IS_NEWER_THAN "${list_file}")
    execute_process(COMMAND "${program}" --gtest_list_tests
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
    if(NOT rc EQUAL 0)
      add_test("${name}.LIST_FAILED" "${program}" --gtest_list_tests)
      return()
    endif()
    string(REPLACE "\n" ";" lines "${out}")
    set(tests "")
    set(suite "")
    foreach(line ${lines})
      # Suite lines start at the margin and end with a dot; case lines are
      # indented. Typed and parameterised ones carry a comment after a space.
      if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        set(suite "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^  ([^ ]+)")
        list(APPEND tests "${suite}.${CMAKE_MATCH_1}")
      endif()
    endforeach()
    file(WRITE "${list_file}" "${tests}")
  endif()
  file(READ "${list_file}" tests)
  set(done "")
  foreach(test ${tests})
    string(REGEX REPLACE "\\..*$" "" suite "${test}")
    # (list(FIND): CTest reads this without the policies of a project)
    list(FIND isolated "${suite}" is_isolated)
    list(FIND done "${suite}" is_done)
    if(is_isolated GREATER -1)
      set(filter "${test}")
    elseif(is_done GREATER -1)
      continue()
    else()
      list(APPEND done "${suite}")
      set(filter "${suite}.*")
    endif()
    string(REPLACE ".*" "" label "${filter}")
    add_test("${name}:${label}" "${program}" "--gtest_filter=${filter}")
    set_tests_properties("${name}:${label}" PROPERTIES TIMEOUT ${timeout} LABELS ${name} ${ARGN})
  endforeach()
endfunction()
