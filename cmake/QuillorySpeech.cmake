# Audio capture (the sound server's client library) and the system recognizer.
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse-simple)
pkg_check_modules(POCKETSPHINX REQUIRED pocketsphinx)
pkg_get_variable(POCKETSPHINX_MODEL_DIR pocketsphinx modeldir)
pkg_get_variable(POCKETSPHINX_DATA_DIR pocketsphinx datadir)

# Debian's pocketsphinx.pc names /usr/include/sphinxbase, which does not exist
# (the headers live in the multiarch folder it also names); keep the folders that do.
set(quillory_pocketsphinx_includes)
foreach(directory IN LISTS POCKETSPHINX_INCLUDE_DIRS)
  if(EXISTS "${directory}")
    list(APPEND quillory_pocketsphinx_includes "${directory}")
  endif()
endforeach()
add_library(quillory_pocketsphinx INTERFACE)
target_include_directories(quillory_pocketsphinx SYSTEM INTERFACE ${quillory_pocketsphinx_includes})
target_link_libraries(quillory_pocketsphinx INTERFACE ${POCKETSPHINX_LINK_LIBRARIES})
