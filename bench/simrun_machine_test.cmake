# simrun with and without --machine: the same state printed and the same
# exit codes, at a SLEEP (0), at the cycle limit (2) and for wrong
# arguments (64).
# -DRUNNER=simrun -DHEX=<lcg.hex>
function(run_both args expected)
  execute_process(COMMAND ${RUNNER} ${args} RESULT_VARIABLE core OUTPUT_VARIABLE core_out ERROR_QUIET)
  execute_process(COMMAND ${RUNNER} --machine ${args} RESULT_VARIABLE machine OUTPUT_VARIABLE machine_out ERROR_QUIET)
  if(NOT core EQUAL ${expected} OR NOT machine EQUAL ${expected})
    message(FATAL_ERROR "simrun ${args}: exit ${core}, with --machine ${machine}, expected ${expected}")
  endif()
  # The rate differs.
  string(REGEX REPLACE "cycles/s [0-9]+" "" core_out "${core_out}")
  string(REGEX REPLACE "cycles/s [0-9]+" "" machine_out "${machine_out}")
  # The machine's UART starts as the chip does after its reset: UDRE set in
  # UCSRA (0x2B) and the idle line's 1 on RXD in PIND (0x30). The bare core
  # has no UART; the programs here touch neither.
  string(REPLACE "data 0020: 00 00 00 00 00 00 00 00 00 00 00 20" "data 0020: 00 00 00 00 00 00 00 00 00 00 00 00"
    machine_out "${machine_out}")
  string(REPLACE "data 0030: 01" "data 0030: 00" machine_out "${machine_out}")
  # And PORF, the power-on reset's flag, in MCUCSR (0x54).
  string(REPLACE "data 0050: 00 00 00 00 01" "data 0050: 00 00 00 00 00" machine_out "${machine_out}")
  if(NOT core_out STREQUAL machine_out)
    message(FATAL_ERROR "simrun ${args}: the state differs with --machine:\n${core_out}\n---\n${machine_out}")
  endif()
endfunction()

get_filename_component(work ${HEX} DIRECTORY)
set(ends ${work}/simrun_test_cli_sleep.hex)
# CLI, SLEEP, NOP
file(WRITE ${ends} ":06000000F8948895000051\n:00000001FF\n")
run_both("ATmega163;${ends}" 0)
run_both("ATmega163;${HEX};2000000" 2)
run_both("ATmega163" 64)
run_both("NoSuchChip;${ends}" 64)
