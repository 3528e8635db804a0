# Runs beamrun on the example lamp into OUT: a ray pass (_rtr.cgs) and a
# transient heat run (_nst.cgs). Called by the viewer's results fixture.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(COPY ${PROJECT_FILE} DESTINATION ${OUT})
get_filename_component(name ${PROJECT_FILE} NAME)
foreach(run "--Nray=20000" "--heat;2;--TimeMax=5")
    execute_process(COMMAND ${BEAMRUN} ${run} --threads 1 --no-progress ${name}
        WORKING_DIRECTORY ${OUT} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "beamrun ${run} failed (${status}):\n${output}")
    endif()
endforeach()

# The same lamp with an opaque lens, whose light never leaves it: a ray pass
# into OUT/dark (dark_lens_rtr.cgs).
file(READ ${PROJECT_FILE} text)
string(REPLACE "RERFINDEX=1.49;ABSORINDEX=0.05;OPAQUE=N;" "RERFINDEX=1.49;ABSORINDEX=0.05;OPAQUE=Y;" dark "${text}")
if(dark STREQUAL text)
    message(FATAL_ERROR "the example's lens material was not found")
endif()
file(MAKE_DIRECTORY ${OUT}/dark)
file(WRITE ${OUT}/dark/dark_lens.kvr "${dark}")
execute_process(COMMAND ${BEAMRUN} --Nray=20000 --threads 1 --no-progress dark_lens.kvr
    WORKING_DIRECTORY ${OUT}/dark RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "beamrun on the opaque lens failed (${status}):\n${output}")
endif()

# The same lamp with an infrared die, whose light leaves with nothing visible:
# a ray pass into OUT/infrared (infrared_die_rtr.cgs).
string(REPLACE "WlMax=450;" "WlMax=950;" infrared "${text}")
if(infrared STREQUAL text)
    message(FATAL_ERROR "the example's die was not found")
endif()
file(MAKE_DIRECTORY ${OUT}/infrared)
file(WRITE ${OUT}/infrared/infrared_die.kvr "${infrared}")
execute_process(COMMAND ${BEAMRUN} --Nray=20000 --threads 1 --no-progress infrared_die.kvr
    WORKING_DIRECTORY ${OUT}/infrared RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "beamrun on the infrared die failed (${status}):\n${output}")
endif()
