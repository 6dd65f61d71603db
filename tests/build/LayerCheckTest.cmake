# Runs the layer check on a two-layer tree: an include downward passes, an
# include upward fails the check and names the file and both layers.
#   cmake -DCHECK=cmake/CheckLayers.cmake -DWORK=dir -P LayerCheckTest.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/core/Client.h" "#pragma once\n")
file(WRITE "${WORK}/store/Cache.h" "#pragma once\n#include \"core/Client.h\"\n")
file(WRITE "${WORK}/store/Cache.cpp" "#include \"store/Cache.h\"\n")
file(WRITE "${WORK}/manifest"
  "own|${WORK}/core/Client.h|core\nown|${WORK}/store/Cache.h|store\nown|${WORK}/store/Cache.cpp|store\nlink|store|core\n")

execute_process(COMMAND ${CMAKE_COMMAND} -DMANIFEST=${WORK}/manifest -DROOTS=${WORK} -P ${CHECK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a downward include was refused:\n${out}")
endif()

file(WRITE "${WORK}/core/Client.cpp" "#include \"core/Client.h\"\n  #  include \"store/Cache.h\" // upward\n")
file(APPEND "${WORK}/manifest" "own|${WORK}/core/Client.cpp|core\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DMANIFEST=${WORK}/manifest -DROOTS=${WORK} -P ${CHECK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
string(REPLACE "\n" " " flat "${out}")
string(REGEX REPLACE " +" " " flat "${flat}")
if(rc EQUAL 0 OR NOT flat MATCHES "core/Client.cpp: includes \"store/Cache.h\" of store, which core does not link")
  message(FATAL_ERROR "an upward include was not refused:\n${out}")
endif()
file(REMOVE_RECURSE "${WORK}")
