# AUTOMOC gives moc the target's include folders and the compiler's own ones. With the latter,
# moc's preprocessor followed every Qt header into the C++ library's headers: 0.56 s of CPU for
# a header of ours instead of 0.24 s, most of the build's moc time (281 files). The classes moc
# reads never come from the C++ library, and its output is the same without those folders (all
# 281 files compared); only the dependency lists it writes are shorter. Every target with
# AUTOMOC runs moc through a small script that leaves them out.
function(sd_moc_without_implicit_includes)
  get_target_property(_moc Qt5::moc IMPORTED_LOCATION)
  set(_patterns "")
  foreach(dir ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
    if(_patterns)
      string(APPEND _patterns "|")
    endif()
    string(APPEND _patterns "-I${dir}")
  endforeach()
  if(NOT _moc OR NOT _patterns)
    return()
  endif()
  set(SD_MOC_REAL ${_moc})
  set(SD_MOC_DROPPED_PATTERNS ${_patterns})
  set(_wrapper ${CMAKE_BINARY_DIR}/generated/moc-wrapper.sh)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/moc-wrapper.sh.in ${_wrapper} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  set(_dirs ${PROJECT_SOURCE_DIR})
  while(_dirs)
    list(POP_FRONT _dirs _dir)
    get_property(_subdirs DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
    list(APPEND _dirs ${_subdirs})
    get_property(_targets DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_target ${_targets})
      get_target_property(_automoc ${_target} AUTOMOC)
      if(_automoc)
        set_property(TARGET ${_target} PROPERTY AUTOMOC_EXECUTABLE ${_wrapper})
      endif()
    endforeach()
  endwhile()
endfunction()
