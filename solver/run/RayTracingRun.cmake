# The ray-tracing run of the solver object: set-up, the parallel pass with the
# scene's ray walk, colours and the results files.
target_sources(solver_run PRIVATE ${CMAKE_CURRENT_LIST_DIR}/RayTracingRun.cpp)
target_link_libraries(solver_run PUBLIC solver_photometry solver_heat)
