# The compile benchmark keeps its project in a folder of the temporary
# folder (TMPDIR) and takes it away when it ends; without a temporary folder
# it says so instead of running.
# -DBENCH=<trelmix_bench> -DWORK=<scratch folder>
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(run ${BENCH} --benchmark_filter=BM_DriverPageToHex --benchmark_min_time=0.01)

execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${WORK}/not-there ${run}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT "${out}${err}" MATCHES "no folder for the project")
  message(FATAL_ERROR "without a temporary folder the benchmark ran or failed otherwise (${code}): ${out}${err}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${WORK} ${run}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0 OR NOT out MATCHES "BM_DriverPageToHex" OR "${out}${err}" MATCHES "ERROR OCCURRED")
  message(FATAL_ERROR "the benchmark failed (${code}): ${out}${err}")
endif()
file(GLOB left ${WORK}/*)
if(left)
  message(FATAL_ERROR "left in the temporary folder: ${left}")
endif()
