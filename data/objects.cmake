# The breakables, the item chest and the items' pickup models, written by
# sample/field/gimmicks.py and imported into the resident pack (every map's
# gimmicks and drops find them there). Included by data/CMakeLists.txt before
# its packs are built, whose variables (tool, field, made, packs, resident) it
# uses.
set(gimmicks ${made}/gimmicks)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${field}/gimmicks.py)
execute_process(COMMAND ${Python3_EXECUTABLE} ${field}/gimmicks.py --list
  OUTPUT_VARIABLE gimmick_files OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" gimmick_files "${gimmick_files}")
set(gimmick_sources)
foreach(f IN LISTS gimmick_files)
  list(APPEND gimmick_sources ${gimmicks}/${f})
endforeach()
add_custom_command(OUTPUT ${gimmick_sources}
  COMMAND ${Python3_EXECUTABLE} ${field}/gimmicks.py ${gimmicks}
  DEPENDS ${field}/gimmicks.py ${field}/mapkit.py ${field}/figures.py VERBATIM)
foreach(f IN LISTS gimmick_files)
  if(f MATCHES "\\.mtl$")
    continue()
  elseif(f MATCHES "^(.*)\\.hit\\.obj$")
    set(out ${packs}/joutyu01_usa/${CMAKE_MATCH_1}.vtc)
    add_custom_command(OUTPUT ${out}
      COMMAND ${tool} collision import ${gimmicks}/${f} ${out} --up none
      DEPENDS ${gimmicks}/${f} vosktool VERBATIM)
  else()
    string(REGEX REPLACE "\\.(obj|gltf)$" "" name ${f})
    set(out ${packs}/joutyu01_usa/${name}.vtr)
    add_custom_command(OUTPUT ${out}
      COMMAND ${tool} model import ${gimmicks}/${f} ${out} --up none --pictures ${packs}/joutyu01_usa_tex
      DEPENDS ${gimmicks}/${f} vosktool VERBATIM)
  endif()
  list(APPEND resident ${out})
endforeach()
