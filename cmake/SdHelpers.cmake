# Sources compiled together as one unit in the libraries (UNITY_BUILD): the Qt headers a source
# includes took most of its compile time, and a unit reads them once for all its sources.
set(SD_UNITY_BATCH 8)

# sd_add_test(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>] TIMEOUT <s>)
# Builds one QtTest executable and registers it with CTest. Tests run offscreen with the
# CJK font available and their working directory in the build tree. Every test states its own
# time-out, one that holds on a busy machine (300 s for most). A test given a longer time-out
# is one of the long ones: CTest starts it among the first (its COST), so that it does not run
# on alone at the end of a parallel run (once CTest has timed a run, its own figures decide).
function(sd_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} testsupport Qt5::Test)
  sd_use_forms(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    message(FATAL_ERROR "sd_add_test(${name}): no TIMEOUT given")
  endif()
  # intercept_tls_get_addr=0: LeakSanitizer (GCC 12) can crash in its own scan at exit ("Tracer
  # caught signal 11") on a stale record of a dynamic TLS block (libjpeg's, in an image plugin
  # unloaded at exit), depending on what the test's last turns loaded and when; our code has no
  # dynamic TLS, so such blocks are not tracked. Static TLS (every library loaded at start) is
  # still scanned.
  # The suppressions' path is quoted for the sanitizer, which splits its options at spaces and
  # colons: the source folder may be "/home/a user/My Projects/学习".
  set(_supp "${PROJECT_SOURCE_DIR}/tests/lsan.supp")
  if(_supp MATCHES "'")
    set(_supp "\"${_supp}\"")
  else()
    set(_supp "'${_supp}'")
  endif()
  # QtTest's own watchdog ends a test function after 300 s: a test with a longer time-out has
  # functions that run for minutes on a busy machine, and CTest's time-out is the bound for them.
  if(NOT T_ENV MATCHES "QTEST_FUNCTION_TIMEOUT=")
    math(EXPR _watch "${T_TIMEOUT} * 1000")
    list(APPEND T_ENV "QTEST_FUNCTION_TIMEOUT=${_watch}")
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    COST ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:max_free_fill_size=4096:intercept_tls_get_addr=0;LSAN_OPTIONS=suppressions=${_supp}:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;SD_SOURCE_DIR=${PROJECT_SOURCE_DIR};SD_BINARY_DIR=${PROJECT_BINARY_DIR};SD_APP_DIR=${SD_APP_DIR};${T_ENV}")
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

# sd_check_includes(<name> <files...>)
# A target (built by default) that fails with file and line when one of <files> includes
# anything with ".." in its path. Runs again only when one of the files changes.
function(sd_check_includes name)
  set(_stamp ${CMAKE_BINARY_DIR}/layers/checks/${name}.stamp)
  add_custom_command(OUTPUT ${_stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/layers/checks
    COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/check-includes.sh ${_stamp} ${ARGN}
    DEPENDS ${ARGN} ${PROJECT_SOURCE_DIR}/cmake/check-includes.sh
    COMMENT "Checking the includes of ${name}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${_stamp})
endfunction()

# sd_add_layer(<target> <folder> [DEPS <layer targets...>] [LINK <other libraries...>] [EXCLUDE <files...>])
# One shared library per folder, lib<target>.so in the program folder (build/app), found there
# through $ORIGIN. Its sources are the folder's .cpp and .h files; headers are included by path
# from the project root ("core/SqliteClass.h"). A library sees only its own folder and the
# folders of the layers it depends on: its include root is a view in the build tree that links
# just those folders, so a header of a higher layer does not resolve. It is linked with
# -Wl,--no-undefined against only the layers it declares (and their libraries), so a call into
# a layer it does not declare fails its own link, and with -Bsymbolic.
function(sd_add_layer target folder)
  cmake_parse_arguments(L "" "" "DEPS;LINK;EXCLUDE" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  foreach(x ${L_EXCLUDE})
    list(REMOVE_ITEM _src ${PROJECT_SOURCE_DIR}/${folder}/${x})
  endforeach()
  add_library(${target} SHARED ${_src})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${SD_UNITY_BATCH})
  # What a library defines and uses itself, functions and data, is bound when it is linked, not
  # looked up by the loader at every start: calls between its functions, and its own vtables,
  # type infos, meta-objects and the copies of header-defined data it holds (the template classes'
  # vtables, the inline constants of core/PublicIniData.h), which the loader otherwise looked up
  # one by one (about 1,150 of the 15,100 symbol lookups of a start of studydesk). The one rule it
  # brings: what must be one object in the process (a singleton, a function's static variable
  # that holds state) is defined in a .cpp file, never in a header, since each library binds a
  # header's copy to itself.
  target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,-Bsymbolic)
  # The link fails when the library holds such a static variable (cmake/check-header-statics.sh).
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/check-header-statics.sh $<TARGET_FILE:${target}>
    VERBATIM)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${SD_APP_DIR}
    BUILD_RPATH_USE_ORIGIN ON)
  # Every source of the folder, also those the library leaves out (a main.cpp).
  file(GLOB _all CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  sd_check_includes(${target}_includes ${_all})
  add_dependencies(${target} ${target}_includes)
  set(_folders ${folder})
  foreach(d ${L_DEPS})
    get_property(_f GLOBAL PROPERTY SD_LAYER_FOLDERS_${d})
    if(NOT _f)
      message(FATAL_ERROR "${target}: layer ${d} must be added before the layers above it")
    endif()
    list(APPEND _folders ${_f})
  endforeach()
  list(REMOVE_DUPLICATES _folders)
  set_property(GLOBAL PROPERTY SD_LAYER_FOLDERS_${target} ${_folders})
  set(_view ${CMAKE_BINARY_DIR}/layers/${target})
  # A folder the layer no longer declares leaves its view.
  file(GLOB_RECURSE _entries LIST_DIRECTORIES true ${_view}/*)
  foreach(e ${_entries})
    file(RELATIVE_PATH _rel ${_view} ${e})
    if(IS_SYMLINK ${e} AND NOT _rel IN_LIST _folders)
      file(REMOVE ${e})
    endif()
  endforeach()
  foreach(f ${_folders})
    # A folder inside another visible folder (video/engine inside video) comes with it.
    set(_covered FALSE)
    foreach(g ${_folders})
      if(NOT g STREQUAL f AND f MATCHES "^${g}/")
        set(_covered TRUE)
      endif()
    endforeach()
    if(_covered)
      continue()
    endif()
    get_filename_component(_parent ${_view}/${f} DIRECTORY)
    file(MAKE_DIRECTORY ${_parent})
    if(NOT IS_SYMLINK ${_view}/${f})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${f} ${_view}/${f} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${_view})
  sd_use_forms(${target})
  target_link_libraries(${target} PUBLIC ${L_DEPS} ${L_LINK})
endfunction()

# The code of the tests and benchmarks (not the libraries they drive) is compiled without
# optimisation in the sanitizer build: the sanitizers check it as well at -O0, and optimising the
# large test functions took more than half of the build's CPU time. (A precompiled header of the
# Qt modules saved nothing on top of it: loading its 200-300 MB cost a small test file more than
# it spared a large one.) UBSan's checks of every pointer the test code follows (null, alignment,
# pointer overflow) were more than a quarter of a test file's compile time: the test code goes
# without those three (a null pointer it follows still ends the test, in AddressSanitizer's
# report); the libraries keep every check, and the test code every other one.
set(SD_TEST_CODE_OPTIONS "")
if(SD_SANITIZE)
  set(SD_TEST_CODE_OPTIONS -O0 -fno-sanitize=null,alignment,pointer-overflow)
endif()
