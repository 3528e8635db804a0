# The ray-tracing run of the solver object: set-up, the parallel pass with the
# scene's ray walk, colours and the results files.
target_sources(solver_run PRIVATE ${CMAKE_CURRENT_LIST_DIR}/RayTracingRun.cpp)
target_link_libraries(solver_run PUBLIC solver_photometry solver_heat)

if(LUCIDRA_TESTS)
    lucidra_add_gtest(solver_raytracing_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/RayTracingRun_test.cpp
        LIBS solver_run)
    target_compile_definitions(solver_raytracing_tests PRIVATE
        SOLVER_TEST_DATA="${PROJECT_SOURCE_DIR}/solver/model/tests/data")
    foreach(outsideLibrary Sectext Curvebank)
        if(TARGET ${outsideLibrary})
            add_dependencies(solver_raytracing_tests ${outsideLibrary})
        endif()
    endforeach()
endif()
