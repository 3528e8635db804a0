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

# A ray pass of the lamp with one text of its file replaced, into OUT/folder.
file(READ ${PROJECT_FILE} text)
function(run_variant from to folder name what)
    string(REPLACE "${from}" "${to}" variant "${text}")
    if(variant STREQUAL text)
        message(FATAL_ERROR "the example's ${what} was not found")
    endif()
    file(MAKE_DIRECTORY ${OUT}/${folder})
    file(WRITE ${OUT}/${folder}/${name} "${variant}")
    execute_process(COMMAND ${BEAMRUN} --Nray=20000 --threads 1 --no-progress ${name}
        WORKING_DIRECTORY ${OUT}/${folder} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "beamrun on the ${what} failed (${status}):\n${output}")
    endif()
endfunction()

# An opaque lens, whose light never leaves the lamp (dark/dark_lens_rtr.cgs).
run_variant("RERFINDEX=1.49;ABSORINDEX=0.05;OPAQUE=N;" "RERFINDEX=1.49;ABSORINDEX=0.05;OPAQUE=Y;" dark dark_lens.kvr
    "lens material")
# An infrared die, whose light leaves with nothing visible (infrared/infrared_die_rtr.cgs).
run_variant("WlMax=450;" "WlMax=950;" infrared infrared_die.kvr "die")
