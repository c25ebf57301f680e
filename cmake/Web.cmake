# SPDX-License-Identifier: MIT
#
# The program for the web, built with Qt for WebAssembly (tools/web.sh):
# the executable as Qt makes it for a page (the .js, the .wasm and Qt's
# loader), the face of the fixed layout in its resources (a browser gives Qt
# no system fonts) and the page's own hook for reading the window.

# The fonts live in liberation/ on Debian 13, in liberation2/ on Debian 12.
find_file(NASOBENIE_WEB_FONT LiberationSans-Regular.ttf
          PATHS /usr/share/fonts/truetype/liberation /usr/share/fonts/truetype/liberation2
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

qt_add_executable(nasobenie program/main.cpp program/webpage.cpp)
set_target_properties(nasobenie PROPERTIES QT_WASM_EXPORT_NAME createNasobenie)
set_source_files_properties(${NASOBENIE_WEB_FONT} PROPERTIES QT_RESOURCE_ALIAS LiberationSans-Regular.ttf)
qt_add_resources(nasobenie "webfonts" PREFIX "/fonts" FILES ${NASOBENIE_WEB_FONT})
# embind for the page's hook; a single page, so no HTML minifier is needed.
# No code made from strings at run time (eval, new Function; embind's
# invokers then are plain closures): a school's server may send a
# Content-Security-Policy without 'unsafe-eval', and the page must start
# under it (docs/web.md).
target_link_options(nasobenie PRIVATE -lembind "SHELL:-s MINIFY_HTML=0" "SHELL:-s DYNAMIC_EXECUTION=0")
