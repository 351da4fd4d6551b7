# Puts the default Config.ini into the program folder unless the user's own is already there
# (the program writes its settings into that file at run time).
cmake_minimum_required(VERSION 3.18)
if(NOT EXISTS "${DST}")
  configure_file("${SRC}" "${DST}" @ONLY)
endif()
