# The Designer forms (forms/*.ui, forms/jotpad/*.ui), each compiled by uic once into
# <build>/generated/forms/ui_<name>.h, the header its class includes. Every library and test
# target sees that folder and is built after the headers (sd_add_layer, sd_add_test).
#
# The headers are the outputs of their own build steps, which Ninja knows: a form edited makes its
# header and every source that includes it out of date in the same build. (Qt's automatic uic
# wrote them inside each target's moc and uic step, which Ninja does not know as their maker: it
# took the sources for up to date before that step ran, and a form edited needed two builds.)
set(SD_FORMS_DIR ${CMAKE_BINARY_DIR}/generated/forms)
file(GLOB _sd_forms CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/forms/*.ui ${PROJECT_SOURCE_DIR}/forms/jotpad/*.ui)
set(_sd_form_headers "")
set(_sd_form_names "")
foreach(_form ${_sd_forms})
  get_filename_component(_name ${_form} NAME_WE)
  if(_name IN_LIST _sd_form_names)
    message(FATAL_ERROR "Two forms named ${_name}: their headers would be one file")
  endif()
  list(APPEND _sd_form_names ${_name})
  set(_header ${SD_FORMS_DIR}/ui_${_name}.h)
  file(RELATIVE_PATH _shown ${PROJECT_SOURCE_DIR} ${_form})
  add_custom_command(OUTPUT ${_header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SD_FORMS_DIR}
    COMMAND Qt5::uic -o ${_header} ${_form}
    DEPENDS ${_form} Qt5::uic
    COMMENT "Compiling the form ${_shown}"
    VERBATIM)
  list(APPEND _sd_form_headers ${_header})
endforeach()
add_custom_target(sdforms DEPENDS ${_sd_form_headers})

# A build folder made before the forms were compiled here holds the old copies in the targets' moc
# folders, which come first on the include path: they go, so that no source compiles an old form.
file(GLOB_RECURSE _sd_old_forms LIST_DIRECTORIES false ${CMAKE_BINARY_DIR}/*ui_*.h)
list(FILTER _sd_old_forms INCLUDE REGEX "_autogen/include/ui_[^/]*\\.h$")
if(_sd_old_forms)
  file(REMOVE ${_sd_old_forms})
endif()

# sd_use_forms(<target>): the target includes "ui_<name>.h" of any form.
function(sd_use_forms target)
  target_include_directories(${target} PRIVATE ${SD_FORMS_DIR})
  add_dependencies(${target} sdforms)
endfunction()
