# The ray physics of the ray-tracing run: per-thread random streams, emission
# from the dice, interactions at bounds and the walk of one ray through the
# lamp. Everything here runs inside the parallel ray loop. The sources belong to
# the run library, whose driver calls them; their tests stand apart.
target_sources(solver_run PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/RayRandom.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RayEmission.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BoundInteraction.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RaySpectral.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RayWalk.cpp)

if(LUCIDRA_TESTS)
    lucidra_add_gtest(solver_rays_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/RayRandom_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/tests/RayEmission_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/tests/BoundInteraction_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/tests/RayWalk_test.cpp
        LIBS solver_run)
    target_compile_definitions(solver_rays_tests PRIVATE
        SOLVER_TEST_DATA="${PROJECT_SOURCE_DIR}/solver/model/tests/data")
    # The real function library of the program folder, for wavelength-dependent materials.
    if(TARGET Curvebank)
        add_dependencies(solver_rays_tests Curvebank)
    endif()
endif()
