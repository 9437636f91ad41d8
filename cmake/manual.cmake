include(GNUInstallDirs)
# The HTML manual: the data-set pages are written by grivlet-manual from the
# dialog catalogue (so they follow the program), the other pages are copied
# from docs/manual/. It is built beside the desktop program, in
# <build>/src/app/help/, where the program looks for it in a build tree; the
# installed copy is <prefix>/share/grivlet/help/.
set(GRIVLET_HELP_DIR ${CMAKE_BINARY_DIR}/src/app/help)
set(GRIVLET_HELP_INSTALL_DIR share/grivlet/help)

add_executable(grivlet-manual ${CMAKE_SOURCE_DIR}/src/manual/make_manual.cpp)
target_link_libraries(grivlet-manual PRIVATE grivlet)
set_target_properties(grivlet-manual PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(manual_static cli.html outputs.html manual.css)
set(manual_static_out "")
foreach(page ${manual_static})
  add_custom_command(OUTPUT ${GRIVLET_HELP_DIR}/${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GRIVLET_HELP_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/docs/manual/${page} ${GRIVLET_HELP_DIR}/${page}
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/manual/${page}
    VERBATIM)
  list(APPEND manual_static_out ${GRIVLET_HELP_DIR}/${page})
endforeach()
# index.html stands for every generated page: they are written together. The
# pages show the files of samples/<id>/ as examples of an input folder.
file(GLOB_RECURSE manual_samples CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/samples/*)
add_custom_command(OUTPUT ${GRIVLET_HELP_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GRIVLET_HELP_DIR}
  COMMAND grivlet-manual ${GRIVLET_HELP_DIR} ${CMAKE_SOURCE_DIR}/samples
  DEPENDS grivlet-manual ${manual_samples}
  VERBATIM)
add_custom_target(grivlet-help ALL DEPENDS ${GRIVLET_HELP_DIR}/index.html ${manual_static_out})

install(DIRECTORY ${GRIVLET_HELP_DIR}/ DESTINATION ${GRIVLET_HELP_INSTALL_DIR}
  FILES_MATCHING PATTERN "*.html" PATTERN "*.css")
