# Included by data/CMakeLists.txt before the packs are built: the hero's
# technique motions, the effects' models in the resident pack and the
# swords the enemy kinds hold, from techniques.py and enemies.py.

# The hero's technique motions in the sword-style folder of the resident
# pack, and the claw's model; the straight beam's model comes from bosses.py.
set(technique_sources ${made}/sin_ken.gltf ${made}/tume.gltf)
add_custom_command(OUTPUT ${technique_sources}
  COMMAND ${Python3_EXECUTABLE} ${field}/techniques.py ${made}
  DEPENDS ${field}/techniques.py ${field}/figures.py VERBATIM)
execute_process(COMMAND ${Python3_EXECUTABLE} -c
    "import sys; sys.path.insert(0, sys.argv[1]); import techniques; print(';'.join(techniques.NAMES))"
    ${field}
  OUTPUT_VARIABLE technique_names OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE technique_result)
if(NOT technique_result EQUAL 0)
  message(FATAL_ERROR "techniques.py: cannot list the technique motions")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${field}/techniques.py)
set(technique_motions)
foreach(name IN LISTS technique_names)
  list(APPEND technique_motions ${packs}/joutyu01_usa/sin_ken.pac/${name}.vtm)
endforeach()
add_custom_command(OUTPUT ${technique_motions}
  COMMAND ${tool} motion import ${made}/sin_ken.gltf ${packs}/joutyu01_usa/sin_ken.pac
  DEPENDS ${made}/sin_ken.gltf vosktool
  COMMENT "sample disc: the hero's technique motions" VERBATIM)
list(APPEND resident ${technique_motions})
foreach(effect "tume;${made}/tume.gltf" "denseibeam;${made}/denseibeam.gltf")
  list(GET effect 0 name)
  list(GET effect 1 source)
  add_custom_command(OUTPUT ${packs}/joutyu01_usa/${name}.vtr
    COMMAND ${tool} model import ${source} ${packs}/joutyu01_usa/${name}.vtr --pictures ${packs}/joutyu01_usa_tex
    DEPENDS ${source} vosktool VERBATIM)
  list(APPEND resident ${packs}/joutyu01_usa/${name}.vtr)
endforeach()

# The enemy kinds' weapons, each put in the pack of a kind that holds it;
# a pack another file builds is told of its new part.
set(enemy_sources)
foreach(row RANGE 34 42)
  list(APPEND enemy_sources ${made}/ken_${row}.gltf)
endforeach()
add_custom_command(OUTPUT ${enemy_sources}
  COMMAND ${Python3_EXECUTABLE} ${field}/enemies.py ${made}
  DEPENDS ${field}/enemies.py ${field}/figures.py VERBATIM)
function(enemy_part pack source name)
  add_custom_command(OUTPUT ${packs}/${pack}/${name}.vtr
    COMMAND ${tool} model import ${source} ${packs}/${pack}/${name}.vtr --pictures ${packs}/${pack}_tex
    DEPENDS ${source} vosktool VERBATIM)
  add_custom_command(OUTPUT ${files}/mapdata/char/${pack}.lzs APPEND DEPENDS ${packs}/${pack}/${name}.vtr)
endfunction()
foreach(weapon "kke;36" "kmo;34")
  list(GET weapon 0 pack)
  list(GET weapon 1 row)
  enemy_part(${pack} ${made}/ken_${row}.gltf ken_${row})
endforeach()
