# tallomer_add_test(NAME SOURCES <files...> LIBS <targets...> [TIMEOUT <seconds>])
# One Qt Test executable, registered with CTest. Every test gets its own HOME and XDG folders so that
# tests running in parallel never share settings, data or QStandardPaths test-mode folders.
function(tallomer_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 180)
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    tallomer_mark_skips_at_end()
    set(home ${CMAKE_BINARY_DIR}/testhome/${name})
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_DATA_HOME=${home}/.local/share;XDG_CONFIG_HOME=${home}/.config;XDG_CACHE_HOME=${home}/.cache;XDG_RUNTIME_DIR=${home}/run;USER=tallomer-test;ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    file(MAKE_DIRECTORY ${home}/run)
    file(CHMOD ${home}/run DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt, so that each component
# keeps its own list and nobody edits a shared one to add a folder.
function(tallomer_add_subfolders)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child ${children})
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# Qt Test's last lines when it skipped something and failed nothing. A skip wins over the exit code in
# CTest, so the lines must end the output: a sanitizer report after them still fails the test.
set(TALLOMER_QTEST_SKIPPED
    "Totals: [0-9]+ passed, 0 failed, [1-9][0-9]* skipped, [0-9]+ blacklisted, [0-9]+ms\n\\*+ Finished testing of [^\n]*\\*+[\r\n]*$")

# Marks every test of the current folder as skipped in CTest when Qt Test skipped part of it and failed
# nothing, so that a QSKIP (in initTestCase above all: a missing X server skips a whole suite) never reads
# as a pass. tools/check-skips then fails the run for every skip that is not a fact of the machine.
function(tallomer_mark_skips)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test ${tests})
        set_tests_properties(${test} PROPERTIES SKIP_REGULAR_EXPRESSION "${TALLOMER_QTEST_SKIPPED}")
    endforeach()
endfunction()

# Runs tallomer_mark_skips once at the end of the current folder, after every add_test of it.
function(tallomer_mark_skips_at_end)
    get_property(scheduled DIRECTORY PROPERTY TALLOMER_SKIPS_SCHEDULED)
    if(NOT scheduled)
        set_property(DIRECTORY PROPERTY TALLOMER_SKIPS_SCHEDULED ON)
        cmake_language(DEFER CALL tallomer_mark_skips)
    endif()
endfunction()

# Registers name as a test that reports itself skipped in Qt Test's words: tool, which it needs, was not
# found when the build was configured. The test is then missing from no run, and tools/check-skips fails it.
function(tallomer_add_skipped_test name tool)
    set(report ${CMAKE_CURRENT_BINARY_DIR}/${name}-skipped.txt)
    file(WRITE ${report} "SKIP   : ${name} ${tool} was not found when the build was configured\n"
        "Totals: 0 passed, 0 failed, 1 skipped, 0 blacklisted, 0ms\n"
        "********* Finished testing of ${name} *********\n")
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E cat ${report})
    tallomer_mark_skips_at_end()
endfunction()
