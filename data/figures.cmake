# Included by data/CMakeLists.txt before the packs are built: the hero's
# technique motions, the effects' models in the resident pack and the
# enemy kinds' figures, from techniques.py and enemies.py.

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
# The effect viewer plays the same effects over its own package: copies of the
# two models go there once its package's command exists (it comes later in
# the file that includes this one).
function(effect_viewer_models)
  foreach(name tume denseibeam)
    add_custom_command(OUTPUT ${packs}/effect/${name}.vtr
      COMMAND ${CMAKE_COMMAND} -E copy ${packs}/joutyu01_usa/${name}.vtr ${packs}/effect/${name}.vtr
      DEPENDS ${packs}/joutyu01_usa/${name}.vtr VERBATIM)
    add_custom_command(OUTPUT ${files}/mapdata/effect.bin APPEND DEPENDS ${packs}/effect/${name}.vtr)
  endforeach()
endfunction()
cmake_language(DEFER CALL effect_viewer_models)

# The enemy kinds' figures, weapons, pictures and colour tables.
set(enemy_sources)
foreach(row RANGE 34 42)
  list(APPEND enemy_sources ${made}/ken_${row}.gltf)
endforeach()
set(enemy_figures smo_00_00 bmo_00_00 ksi_00_00 suk_00 kke_00_01 kke_00_02 kmo_00_01 kmo_00_02 yaa_00 yab_00
    kbo_00_00 kbo_00_01 kbo_00_02 hal_00)
foreach(name IN LISTS enemy_figures)
  list(APPEND enemy_sources ${made}/${name}.gltf)
endforeach()
foreach(table "kke;0;2;3;4" "kmo;0;2;3;4" "kbo;0;1;2;3;4")
  list(POP_FRONT table code)
  foreach(index IN LISTS table)
    list(APPEND enemy_sources ${made}/${code}_0${index}_00.act ${made}/${code}_0${index}_01.act)
  endforeach()
endforeach()
foreach(index RANGE 0 4)
  list(APPEND enemy_sources ${made}/hal_0${index}_00.act)
endforeach()
list(APPEND enemy_sources ${made}/kbo_00_00.png ${made}/kbo_00_01.png ${made}/hal_00_00.png)
add_custom_command(OUTPUT ${enemy_sources}
  COMMAND ${Python3_EXECUTABLE} ${field}/enemies.py ${made}
  DEPENDS ${field}/enemies.py ${field}/techniques.py ${field}/figures.py VERBATIM)

# A part of a kind's pack: a model imported from its glTF file (its pictures,
# made paletted below, are left aside), or a file copied in; the pack's
# package is told of it, whichever file builds the package.
function(enemy_model pack source name)
  add_custom_command(OUTPUT ${packs}/${pack}/${name}.vtr
    COMMAND ${tool} model import ${source} ${packs}/${pack}/${name}.vtr --pictures ${made}/aside/${name}
    DEPENDS ${source} ${enemy_sources} ${figures} vosktool VERBATIM)
  add_custom_command(OUTPUT ${files}/mapdata/char/${pack}.lzs APPEND DEPENDS ${packs}/${pack}/${name}.vtr)
endfunction()
function(enemy_file pack source)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${packs}/${pack}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${packs}/${pack}/${name}
    DEPENDS ${source} VERBATIM)
  add_custom_command(OUTPUT ${files}/mapdata/char/${pack}.lzs APPEND DEPENDS ${packs}/${pack}/${name})
endfunction()
function(enemy_picture pack source)
  get_filename_component(name ${source} NAME_WE)
  add_custom_command(OUTPUT ${packs}/${pack}_tex/${name}.gim
    COMMAND ${tool} picture from-png ${source} ${packs}/${pack}_tex/${name}.gim --format t8
    DEPENDS ${source} vosktool VERBATIM)
  add_custom_command(OUTPUT ${files}/mapdata/char/${pack}_tex.lzs APPEND DEPENDS ${packs}/${pack}_tex/${name}.gim)
endfunction()

# The packs of the kinds new here, each with its pictures twin; the yat, the
# kbo and the hal carry their motions.
foreach(pack smo bmo ksi suk yat kbo hal)
  file(MAKE_DIRECTORY ${packs}/${pack} ${packs}/${pack}_tex)
  add_custom_command(OUTPUT ${files}/mapdata/char/${pack}.lzs
    COMMAND ${tool} package build ${packs}/${pack} ${files}/mapdata/char/${pack}.lzs
    DEPENDS vosktool
    COMMENT "sample disc: mapdata/char/${pack}.lzs" VERBATIM)
  add_custom_command(OUTPUT ${files}/mapdata/char/${pack}_tex.lzs
    COMMAND ${tool} package build ${packs}/${pack}_tex ${files}/mapdata/char/${pack}_tex.lzs
    DEPENDS vosktool
    COMMENT "sample disc: mapdata/char/${pack}_tex.lzs" VERBATIM)
  list(APPEND outputs ${files}/mapdata/char/${pack}.lzs ${files}/mapdata/char/${pack}_tex.lzs)
endforeach()
foreach(part "smo;smo_00_00;ken_34" "bmo;bmo_00_00;ken_34" "ksi;ksi_00_00;ken_35" "suk;suk_00;ken_37"
             "yat;yaa_00;yab_00;ken_38" "kbo;kbo_00_00;kbo_00_01;kbo_00_02;ken_39;ken_41;ken_42" "hal;hal_00;ken_40"
             "kke;kke_00_01;kke_00_02;ken_36" "kmo;kmo_00_01;kmo_00_02;ken_34")
  list(POP_FRONT part pack)
  foreach(name IN LISTS part)
    enemy_model(${pack} ${made}/${name}.gltf ${name})
  endforeach()
endforeach()
foreach(code kke kmo kbo hal)
  foreach(index RANGE 0 4)
    foreach(second 00 01)
      set(table ${made}/${code}_0${index}_${second}.act)
      if(table IN_LIST enemy_sources)
        enemy_file(${code} ${table})
      endif()
    endforeach()
  endforeach()
endforeach()
foreach(picture "kbo;kbo_00_00" "kbo;kbo_00_01" "hal;hal_00_00")
  list(GET picture 0 pack)
  list(GET picture 1 name)
  enemy_picture(${pack} ${made}/${name}.png)
endforeach()
# The motions: the yat's 40 and its five blows, the kbo's 20, the hal's 16.
foreach(set "yat;yaa_00;yat;40" "kbo;kbo_00_00;kbo;20" "hal;hal_00;hal;16")
  list(GET set 0 pack)
  list(GET set 1 figure)
  list(GET set 2 prefix)
  list(GET set 3 count)
  set(motions)
  math(EXPR last "${count} - 1")
  foreach(n RANGE 0 ${last})
    if(n LESS 10)
      set(n 00${n})
    elseif(n LESS 100)
      set(n 0${n})
    endif()
    list(APPEND motions ${packs}/${pack}/${prefix}${n}.vtm)
  endforeach()
  if(pack STREQUAL yat)
    foreach(n RANGE 8 12)
      if(n LESS 10)
        set(n 0${n})
      endif()
      list(APPEND motions ${packs}/yat/yaa_gok_${n}.vtm)
    endforeach()
  endif()
  add_custom_command(OUTPUT ${motions}
    COMMAND ${tool} motion import ${made}/${figure}.gltf ${packs}/${pack}
    DEPENDS ${made}/${figure}.gltf vosktool VERBATIM)
  add_custom_command(OUTPUT ${files}/mapdata/char/${pack}.lzs APPEND DEPENDS ${motions})
endforeach()
