# The compile rules every target of the project shares.
add_library(tessara_options INTERFACE)
target_compile_options(tessara_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused
    -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough
    $<$<BOOL:${TESSARA_WERROR}>:-Werror>)
target_compile_definitions(tessara_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_KEYWORDS
    QT_NO_URL_CAST_FROM_STRING)
target_include_directories(tessara_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
if(TESSARA_SANITIZE)
    target_compile_options(tessara_options INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(tessara_options INTERFACE -fsanitize=address,undefined)
endif()
