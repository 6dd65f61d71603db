# The app's bundle images: a small program draws every name of the lists in
# tools/images/names/ as flat PNG icons at @2x and @3x, once per build when a
# list or the program changes. Nothing of it is committed. The main bundle
# looks in the folder after the resources folder; the programs that show or
# test the images wait for it.
#   quorbel_bundle_images(BUNDLE library-that-reads-the-bundle SOURCE its-file-that-reads-it
#                         USERS targets...)
function(quorbel_bundle_images)
  cmake_parse_arguments(B "" "BUNDLE;SOURCE" "USERS" ${ARGN})
  set(here ${PROJECT_SOURCE_DIR}/tools/images)
  # The rules (reading the lists, choosing and drawing each picture) are a
  # library of their own, which tests/tools checks.
  set(rules quorbel_bundle_image_rules)
  add_library(${rules} STATIC ${here}/ImageNameList.cpp ${here}/IconPainter.cpp)
  set(generator quorbel_generate_bundle_images)
  add_executable(${generator} ${here}/GenerateBundleImages.cpp)
  # They run during the build: no sanitizer slows them down or stops them.
  foreach(t ${rules} ${generator})
    set_property(TARGET ${t} PROPERTY COMPILE_OPTIONS "")
    set_property(TARGET ${t} PROPERTY LINK_OPTIONS "")
    quorbel_strict(${t})
  endforeach()
  target_link_libraries(${rules} PUBLIC PkgConfig::PANGOCAIRO)
  target_link_libraries(${generator} PRIVATE ${rules} PkgConfig::GIF)

  file(GLOB lists CONFIGURE_DEPENDS ${here}/names/*.txt)
  list(SORT lists)
  set(out ${PROJECT_BINARY_DIR}/generated-resources)
  set(manifest ${out}/bundle-images.txt)
  add_custom_command(OUTPUT ${manifest}
    COMMAND ${generator} --out ${out} ${lists}
    DEPENDS ${generator} ${lists}
    COMMENT "Drawing the app's bundle images"
    VERBATIM)
  add_custom_target(quorbel_bundle_images ALL DEPENDS ${manifest})
  # Every picture on one page with its name, to look at:
  #   cmake --build BUILD --target bundle_images_sheet  ->  BUILD/bundle-images-sheet.png
  add_custom_target(bundle_images_sheet
    COMMAND ${generator} --out ${out} --sheet ${PROJECT_BINARY_DIR}/bundle-images-sheet.png ${lists}
    DEPENDS ${generator}
    COMMENT "Drawing the app's bundle images and their contact sheet"
    VERBATIM)

  # On the one file that reads it: an absolute path on the whole library would
  # keep the compiler cache from sharing objects between checkouts.
  set_property(SOURCE ${B_SOURCE} TARGET_DIRECTORY ${B_BUNDLE} APPEND PROPERTY
    COMPILE_DEFINITIONS QUORBEL_GENERATED_RESOURCES_DIR="${out}")
  foreach(user ${B_USERS})
    if(TARGET ${user})
      add_dependencies(${user} quorbel_bundle_images)
    endif()
  endforeach()
endfunction()
