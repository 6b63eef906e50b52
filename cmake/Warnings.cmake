# One warning set for every target of the project.
add_library(munch_warnings INTERFACE)
target_compile_options(munch_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor
  -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough)
if(MUNCH_WERROR)
  target_compile_options(munch_warnings INTERFACE -Werror)
endif()
