# sd_add_test(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>] [TIMEOUT <s>])
# Builds one QtTest executable and registers it with CTest. Tests run offscreen with the
# CJK font available and their working directory in the build tree.
function(sd_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} testsupport Qt5::Test)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;SD_SOURCE_DIR=${PROJECT_SOURCE_DIR};SD_BINARY_DIR=${PROJECT_BINARY_DIR};SD_APP_DIR=${SD_APP_DIR};${T_ENV}")
endfunction()

# sd_add_resource_tree(<target> <dir> <name>)
# Compiles every file below <dir> into <target> as Qt resources, each under ":/" plus its
# path relative to <dir>. The resource is registered with Q_INIT_RESOURCE(<name>).
function(sd_add_resource_tree target dir name)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${dir}/*)
  list(FILTER _files EXCLUDE REGEX "(\\.qrc|README\\.md|\\.gitkeep)$")
  set(_qrc "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n")
  foreach(f ${_files})
    file(RELATIVE_PATH rel ${dir} ${f})
    string(APPEND _qrc "  <file alias=\"${rel}\">${f}</file>\n")
  endforeach()
  string(APPEND _qrc "</qresource>\n</RCC>\n")
  set(_out ${CMAKE_BINARY_DIR}/generated/${name}.qrc)
  file(CONFIGURE OUTPUT ${_out} CONTENT "${_qrc}")
  target_sources(${target} PRIVATE ${_out})
endfunction()
