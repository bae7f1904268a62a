# desk_test(GROUP name LIBS lib... SOURCES file...)
#
# One test program: built beside its sources' build folder, linked with the
# given libraries and Qt Test, run offscreen by CTest as GROUP.name. It
# finds the pristine shipped files, the program's folder (tools such as
# cidsim) and its own folder (helper programs) through compile definitions.
function(desk_test group name)
    cmake_parse_arguments(T "" "" "LIBS;SOURCES" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
    target_compile_definitions(${name} PRIVATE SHIPPED_DATA_DIR="${DESK_SHIPPED_DIR}" BIN_DIR="${DESK_BIN_DIR}"
                                               TEST_BIN_DIR="${CMAKE_CURRENT_BINARY_DIR}")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    add_dependencies(${name} shipped_data)
    add_test(NAME ${group}.${name} COMMAND ${name})
    set_tests_properties(${group}.${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# desk_test_on_server(GROUP name): the same test program run a second time,
# as GROUP.name.pg, with its data on the office server (RBCTI_TEST_ENGINE=pg:
# TestFiles sets up a database on RBCTI_TEST_PG and an office.conf). Without
# a server the run exits 77 and CTest reports it skipped.
function(desk_test_on_server group name)
    add_test(NAME ${group}.${name}.pg COMMAND ${name})
    set_tests_properties(${group}.${name}.pg PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;RBCTI_TEST_ENGINE=pg" SKIP_RETURN_CODE 77)
endfunction()
