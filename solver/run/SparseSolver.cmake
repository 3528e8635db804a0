# The sparse linear solver of the heat and circuit runs: rows assembled term by
# term, solved by restarted, preconditioned BiCGStab. Plain C++ without outside
# libraries; Eigen serves only the benchmark as the reference to compare with.
add_library(solver_sparse STATIC
    ${CMAKE_CURRENT_LIST_DIR}/SparseMatrix.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BiCGStab.cpp)

if(LUCIDRA_TESTS)
    lucidra_add_gtest(solver_sparse_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/SparseMatrix_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/tests/BiCGStab_test.cpp
        LIBS solver_sparse)
endif()

# Speed against Eigen's BiCGSTAB with an incomplete-LU preconditioner, when both
# Google Benchmark and Eigen are installed.
find_package(benchmark QUIET)
find_package(Eigen3 3.3 QUIET NO_MODULE)
if(benchmark_FOUND AND Eigen3_FOUND)
    add_executable(solver_sparse_bench ${PROJECT_SOURCE_DIR}/solver/bench/SparseSolverBench.cpp)
    target_link_libraries(solver_sparse_bench PRIVATE solver_sparse benchmark::benchmark Eigen3::Eigen)
endif()

# The finite-volume heat problem over the grid model, on the sparse solver.
add_library(solver_heat STATIC
    ${CMAKE_CURRENT_LIST_DIR}/HeatProblem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HeatRun.cpp)
target_link_libraries(solver_heat PUBLIC solver_sparse solver_model)

if(LUCIDRA_TESTS)
    lucidra_add_gtest(solver_heat_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/HeatProblem_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/tests/HeatRun_test.cpp
        LIBS solver_heat)
    target_compile_definitions(solver_heat_tests PRIVATE
        SOLVER_TEST_DATA="${PROJECT_SOURCE_DIR}/solver/model/tests/data")
endif()

# One heat step on lamp grids of 10^4 to 10^6 cells, beside Eigen on its matrix.
if(benchmark_FOUND AND Eigen3_FOUND)
    add_executable(solver_heat_bench ${PROJECT_SOURCE_DIR}/solver/bench/HeatStepBench.cpp)
    target_link_libraries(solver_heat_bench PRIVATE solver_heat benchmark::benchmark Eigen3::Eigen)
endif()
