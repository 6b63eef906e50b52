# One warning set for every target of the project.
add_library(munch_warnings INTERFACE)
target_compile_options(munch_warnings INTERFACE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
  -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
# Clang has no -Wshadow=local (its -Wshadow also reports constructor arguments named like members).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(munch_warnings INTERFACE -Wshadow=local)
endif()
# (-Wnull-dereference is left out: at -O3 it reports false positives inside the standard library.)
if(MUNCH_WERROR)
  target_compile_options(munch_warnings INTERFACE -Werror)
endif()

# Links the object libraries of the layers up to `top` (engine, game, platform, app).
function(munch_link_layers target top)
  set(layers munch_engine)
  if(top STREQUAL "game" OR top STREQUAL "app")
    list(APPEND layers munch_game)
  endif()
  if(top STREQUAL "app")
    list(APPEND layers munch_platform munch_app)
  endif()
  target_link_libraries(${target} PRIVATE ${layers} Threads::Threads)
endfunction()
