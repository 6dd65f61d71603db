# Helpers shared by every target of the project.

# Our own code builds warning-free.
function(quorbel_strict target)
  # GCC 12 reports false array-bounds and stringop-overflow errors inside the
  # standard library once optimising; they stay warnings.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror
    -Wno-error=array-bounds -Wno-error=stringop-overflow -Wno-error=restrict)
endfunction()

# A library made of every .cpp below DIR (re-globbed when files come and go).
function(quorbel_library target dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(srcs)
    add_library(${target} STATIC ${srcs})
    quorbel_strict(${target})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  set(QUORBEL_LIBRARY_SCOPE ${scope} PARENT_SCOPE)
endfunction()
