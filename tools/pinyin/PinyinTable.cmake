# The pinyin reading table of app/SDK/categories/StringPinyinTable.h: a small
# program asks ICU for the reading of every Han character once per build and
# writes them as a source file of the given target.
function(quorbel_pinyin_table target)
  set(generator quorbel_generate_pinyin_table)
  add_executable(${generator}
    ${PROJECT_SOURCE_DIR}/tools/pinyin/GeneratePinyinTable.cpp
    ${PROJECT_SOURCE_DIR}/app/SDK/categories/StringPinyinIcu.cpp)
  # It runs during the build: no sanitizer slows it down or stops it.
  set_property(TARGET ${generator} PROPERTY COMPILE_OPTIONS "")
  set_property(TARGET ${generator} PROPERTY LINK_OPTIONS "")
  quorbel_strict(${generator})
  target_include_directories(${generator} PRIVATE ${PROJECT_SOURCE_DIR}/app)
  target_link_libraries(${generator} PRIVATE PkgConfig::ICU Threads::Threads)

  set(table ${CMAKE_CURRENT_BINARY_DIR}/StringPinyinTable.cpp)
  add_custom_command(OUTPUT ${table}
    COMMAND ${generator} ${table}
    DEPENDS ${generator}
    COMMENT "Generating the pinyin reading table from ICU"
    VERBATIM)
  target_sources(${target} PRIVATE ${table})
endfunction()
