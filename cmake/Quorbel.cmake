# Helpers shared by every target of the project.

option(QUORBEL_UNITY "Compile each library's files in batches (faster cold builds)" ON)
# Large batches parse the shared headers and instantiate the shared templates
# once for many files: a cold build costs about a third less at 48 than at 12.
# File-local names (anonymous namespaces, statics) must then differ between
# the files of one library or test program.
set(QUORBEL_UNITY_BATCH 48 CACHE STRING "Files compiled together in one unity batch")

# Our own code builds warning-free.
function(quorbel_strict target)
  # GCC 12 reports false array-bounds, stringop-overflow and maybe-uninitialized
  # errors inside the standard library once optimising; they stay warnings.
  # In a unity batch a
  # test fixture in an anonymous namespace no longer sits in the main file,
  # which GCC flags as subobject linkage although nothing is shared.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror
    -Wno-error=array-bounds -Wno-error=stringop-overflow -Wno-error=restrict -Wno-error=maybe-uninitialized
    -Wno-subobject-linkage)
  if(QUORBEL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUORBEL_UNITY_BATCH})
  endif()
endfunction()

# Every source and header of a target is recorded with its owner, so that the
# layer check (cmake/CheckLayers.cmake) can refuse an include of a file from a
# library the target does not link.
function(quorbel_own target)
  foreach(f ${ARGN})
    get_property(owner GLOBAL PROPERTY "QUORBEL_OWNER:${f}")
    if(owner AND NOT owner STREQUAL target)
      message(FATAL_ERROR "${f} is claimed by ${owner} and ${target}")
    endif()
    set_property(GLOBAL PROPERTY "QUORBEL_OWNER:${f}" ${target})
    set_property(GLOBAL APPEND PROPERTY QUORBEL_OWNED_FILES ${f})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QUORBEL_CHECKED_TARGETS ${target})
endfunction()

# A library made of every .cpp below DIR (re-globbed when files come and go).
function(quorbel_library target dir)
  get_filename_component(dir "${dir}" ABSOLUTE)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS "${dir}/*.h")
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(srcs)
    add_library(${target} STATIC ${srcs})
    quorbel_strict(${target})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  quorbel_own(${target} ${srcs} ${hdrs})
  set(QUORBEL_LIBRARY_SCOPE ${scope} PARENT_SCOPE)
endfunction()

# One layer or subsystem of the application, a static library:
#   quorbel_layer(target
#     DIRS    folders below app/ whose files it takes, except files an earlier
#             layer claimed and those under EXCLUDE
#     FILES   files below app/ named without extension (both .h and .cpp)
#     EXCLUDE folders below app/ left out of DIRS
#     LINKS   what it may use: lower layers and libraries)
# A file belongs to exactly one layer; the layer check refuses includes of
# files from layers it does not link.
function(quorbel_layer target)
  cmake_parse_arguments(L "" "" "DIRS;FILES;EXCLUDE;LINKS" ${ARGN})
  set(app ${PROJECT_SOURCE_DIR}/app)
  set(files "")
  foreach(f ${L_FILES})
    set(found FALSE)
    foreach(ext .h .cpp)
      if(EXISTS ${app}/${f}${ext})
        list(APPEND files ${app}/${f}${ext})
        set(found TRUE)
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "${target}: no file ${f}.h or ${f}.cpp below app/")
    endif()
  endforeach()
  foreach(d ${L_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${app}/${d}/*.cpp" "${app}/${d}/*.h")
    foreach(ex ${L_EXCLUDE})
      # A folder, or one class's pair of files.
      list(FILTER found EXCLUDE REGEX "^${app}/${ex}(/|\\.(h|cpp)$)")
    endforeach()
    foreach(f ${found})
      get_property(owner GLOBAL PROPERTY "QUORBEL_OWNER:${f}")
      if(NOT owner)
        list(APPEND files ${f})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES files)
  set(srcs ${files})
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  add_library(${target} STATIC ${srcs} ${files})
  quorbel_strict(${target})
  target_include_directories(${target} PUBLIC ${app})
  target_link_libraries(${target} PUBLIC ${L_LINKS})
  quorbel_own(${target} ${files})
endfunction()

# The targets a target links directly (an interface library: those of its
# interface).   quorbel_direct_links(OUT TARGET)
function(quorbel_direct_links out target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(links ${target} LINK_LIBRARIES)
  endif()
  if(NOT links)
    set(links "")
  endif()
  set(${out} "${links}" PARENT_SCOPE)
endfunction()

# Writes what the layer check needs: each file's owner and each checked
# target's links (direct; the check follows them). Call once, at the end of
# the top-level CMakeLists, when every target exists.
function(quorbel_layer_check)
  get_property(targets GLOBAL PROPERTY QUORBEL_CHECKED_TARGETS)
  get_property(files GLOBAL PROPERTY QUORBEL_OWNED_FILES)
  list(REMOVE_DUPLICATES targets)
  set(manifest "")
  foreach(f ${files})
    get_property(owner GLOBAL PROPERTY "QUORBEL_OWNER:${f}")
    string(APPEND manifest "own|${f}|${owner}\n")
  endforeach()
  foreach(t ${targets})
    quorbel_direct_links(links ${t})
    foreach(l ${links})
      if(TARGET ${l} AND NOT l MATCHES "::")
        string(APPEND manifest "link|${t}|${l}\n")
      endif()
    endforeach()
  endforeach()
  set(out ${PROJECT_BINARY_DIR}/layers.manifest)
  file(WRITE ${out}.tmp "${manifest}")
  file(COPY_FILE ${out}.tmp ${out} ONLY_IF_DIFFERENT)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/layers.stamp
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${out} -DROOTS=${PROJECT_SOURCE_DIR}/app,${PROJECT_SOURCE_DIR},${PROJECT_SOURCE_DIR}/tests
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${PROJECT_BINARY_DIR}/layers.stamp
    DEPENDS ${out} ${files} ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking that no file includes from a layer its target does not link"
    VERBATIM)
  add_custom_target(check_layers ALL DEPENDS ${PROJECT_BINARY_DIR}/layers.stamp)
endfunction()
