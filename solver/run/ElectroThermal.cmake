# The electro-thermal runs: the steady and unsteady heat loops coupled with the
# dice and the circuit. Part of the run library, over the heat problem.
target_sources(solver_run PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ElectroThermal.cpp)

if(LUCIDRA_TESTS)
    lucidra_add_gtest(solver_electric_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/ElectroThermal_test.cpp
        LIBS solver_run)
    add_dependencies(solver_electric_tests Beamcore)
    foreach(outsideLibrary Sectext Curvebank)
        if(TARGET ${outsideLibrary})
            add_dependencies(solver_electric_tests ${outsideLibrary})
        endif()
    endforeach()
    target_compile_definitions(solver_electric_tests PRIVATE
        SOLVER_TEST_DATA="${PROJECT_SOURCE_DIR}/solver/model/tests/data")
endif()
