# One way to register a test: it links the real libraries and runs in an isolated
# environment (offscreen windows, a fixed Swedish locale, private XDG folders and
# temporary folder), so no test touches the real user's or the machine's settings and
# no test depends on another's leftovers or on the working directory.

set(QM_TEST_RUNNER "${CMAKE_CURRENT_LIST_DIR}/run-isolated.sh")
set(QM_TEST_OUTPUT_DIR "${CMAKE_BINARY_DIR}/tests")

# qm_add_test(<name> SOURCES <files...> [LIBRARIES <targets...>]
#             [FIXTURES <fixture names...>] [ENVIRONMENT <VAR=value...>]
#             [LABELS <labels...>] [TIMEOUT <seconds>])
# Test sources use Qt Test (QTEST_MAIN) or GoogleTest (link GTest::gtest_main).
function(qm_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBRARIES;FIXTURES;ENVIRONMENT;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBRARIES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${QM_TEST_OUTPUT_DIR}")
    target_compile_definitions(${name} PRIVATE
        QM_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        QM_BINARY_DIR="${CMAKE_BINARY_DIR}"
        QM_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
    add_test(NAME ${name} COMMAND ${QM_TEST_RUNNER} $<TARGET_FILE:${name}>)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=sv_SE.UTF-8;LC_ALL=sv_SE.UTF-8;QM_BIN_DIR=${CMAKE_BINARY_DIR}/bin;${T_ENVIRONMENT}")
    if(T_FIXTURES)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
    endif()
    if(T_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()
