# The ray-tracing run of the solver object: set-up, the parallel pass with the
# scene's ray walk, colours and the results files.
target_sources(solver_run PRIVATE ${CMAKE_CURRENT_LIST_DIR}/RayTracingRun.cpp)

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

# Rays per second of the pass on the example lamp, by thread count.
find_package(benchmark QUIET)
if(benchmark_FOUND)
    add_executable(solver_raytracing_bench ${PROJECT_SOURCE_DIR}/solver/bench/RayTracingBench.cpp)
    target_link_libraries(solver_raytracing_bench PRIVATE solver_run benchmark::benchmark)
    target_compile_definitions(solver_raytracing_bench PRIVATE LUCIDRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    foreach(outsideLibrary Sectext Curvebank)
        if(TARGET ${outsideLibrary})
            add_dependencies(solver_raytracing_bench ${outsideLibrary})
        endif()
    endforeach()
endif()
