# vosk_add_subfolders(): adds every folder below the current one that holds a
# CMakeLists.txt, for the trees that mirror the source folders (benchmarks,
# fuzz targets, tests).
function(vosk_add_subfolders)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list IN LISTS lists)
    get_filename_component(dir ${list} DIRECTORY)
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${dir})
    add_subdirectory(${rel})
  endforeach()
endfunction()
