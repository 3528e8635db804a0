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
