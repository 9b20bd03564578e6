# Builds each probe of the folder order (PROBES: target=header, ...): a
# probe that names a header must fail on that include, finding no such
# file; a probe without one (ALLOWED) must build.
foreach(probe ${ALLOWED})
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${probe}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${probe} includes what its folder may include, and fails:\n${output}")
  endif()
endforeach()
foreach(probe ${PROBES})
  string(REPLACE "=" ";" fields ${probe})
  list(GET fields 0 target)
  list(GET fields 1 header)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${target}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(FIND "${output}" "${header}: No such file or directory" at)
  if(result EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "${target} includes ${header} against the order of the folders and "
      "does not fail on it:\n${output}")
  endif()
  message(STATUS "${target}: ${header} refused")
endforeach()
