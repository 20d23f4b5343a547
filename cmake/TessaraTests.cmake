# tessara_add_test(NAME SOURCES file... LIBS target...)
# One QtTest executable per suite, linked only against what it tests, registered with ctest.
# GUI suites run on the offscreen platform so they need no display.
function(tessara_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE tessara_options tessara_test_support Qt6::Test ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1"
        TIMEOUT 300)
endfunction()
