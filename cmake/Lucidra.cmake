# Build helpers shared by every subsystem.

# The CTest label of a folder is its top folder below the source root
# (foundation/tests -> foundation, solver/model/tests -> solver).
function(lucidra_folder_label out)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" ";" parts "${rel}")
    list(GET parts 0 top)
    set(${out} ${top} PARENT_SCOPE)
endfunction()

# lucidra_add_gtest(<target> SOURCES ... [LIBS ...] [QT] [RESOURCE_LOCK <name>])
# A GoogleTest executable whose tests carry the folder's label. QT gives it a
# main that creates a QApplication on the offscreen platform; RESOURCE_LOCK
# keeps its tests from running side by side.
function(lucidra_add_gtest target)
    cmake_parse_arguments(ARG "QT" "RESOURCE_LOCK" "SOURCES;LIBS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest)
    if(ARG_QT)
        target_link_libraries(${target} PRIVATE lucidra_qt_test_main Qt6::Widgets)
    else()
        target_link_libraries(${target} PRIVATE lucidra_test_main)
    endif()
    lucidra_folder_label(label)
    set(lock)
    if(ARG_RESOURCE_LOCK)
        set(lock RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
    # Where tests find their data: compiled in, since gtest_discover_tests loses
    # all but the first entry of a list-valued ENVIRONMENT property.
    target_compile_definitions(${target} PRIVATE
        LUCIDRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        LUCIDRA_BIN_DIR="${LUCIDRA_BIN_DIR}")
    gtest_discover_tests(${target}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${label}
                   TIMEOUT ${LUCIDRA_TEST_TIMEOUT}
                   ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                   ${lock})
endfunction()

# lucidra_add_shared_library(<Name> SOURCES ... [LIBS ...])
# A deliverable or outside stand-in: lib<Name>.so in the program folder, hidden
# visibility (only LUCIDRA_EXPORT names are seen) and bound to its own symbols,
# so two libraries with the same export names keep separate state in one process.
function(lucidra_add_shared_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} SHARED ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name} PREFIX "lib")
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic)
    # clang links the ThreadSanitizer runtime into programs only; a library
    # takes its symbols from the program that loads it.
    if(NOT SANITIZE_THREAD)
        target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
endfunction()
