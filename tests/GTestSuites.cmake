# Run after a test program is linked (cmake -P): lists its tests and
# writes OUT, which ctest includes: one ctest test per test suite, named
# PREFIX/SUITE, that runs the suite's tests in one process of the program.
# A suite of more than SHARD tests is split into shards of at most SHARD
# (gtest's own sharding, after the suite's filter), named PREFIX/SUITE
# (i/n). A run whose every test skipped exits with 77 (tests/TestMain.cpp),
# which counts as skipped.
#
# Starting a test program built with the sanitizers takes a noticeable
# share of a second; one process per suite instead of one per test saves
# most of what ctest spends.
#
# Variables: EXE, OUT, PREFIX, WORKDIR, TIMEOUT, SHARD, ENVIRONMENT (a list).

execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ENVIRONMENT} ${EXE} --gtest_list_tests
  WORKING_DIRECTORY ${WORKDIR} OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${result}):\n${listing}")
endif()

# "Suite.", or "Suite.  # TypeParam = ...", then the suite's tests
# indented by two blanks.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite ${CMAKE_MATCH_1})
    list(APPEND suites ${suite})
    set(count_${suite} 0)
  elseif(line MATCHES "^  [^ ]" AND DEFINED suite)
    math(EXPR count_${suite} "${count_${suite}} + 1")
  endif()
endforeach()

set(text "")
foreach(suite IN LISTS suites)
  set(n ${count_${suite}})
  if(n EQUAL 0)
    continue()
  endif()
  math(EXPR shards "(${n} + ${SHARD} - 1) / ${SHARD}")
  foreach(i RANGE 1 ${shards})
    if(shards EQUAL 1)
      set(name "${PREFIX}/${suite}")
      set(env "${ENVIRONMENT}")
    else()
      set(name "${PREFIX}/${suite} (${i}/${shards})")
      math(EXPR index "${i} - 1")
      set(env "${ENVIRONMENT};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
    endif()
    math(EXPR cost "(${n} + ${shards} - 1) / ${shards}")
    string(APPEND text
      "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] "
      "TIMEOUT ${TIMEOUT} COST ${cost} ENVIRONMENT [==[${env}]==] SKIP_RETURN_CODE 77)\n")
  endforeach()
endforeach()
file(WRITE ${OUT} "${text}")
