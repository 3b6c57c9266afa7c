# The field maps beyond map 0, written at build time by their generators in
# sample/field/ (OBJ, glTF and PNG into the build tree) and imported by
# vosktool into one pack per map, its "_tex" twin and an empty phase pack
# where the map loads one. Included by data/CMakeLists.txt, whose variables
# (tool, field, made, packs, files, outputs) it uses.

# Imports a map's model: OBJ or glTF in game coordinates, pictures to the twin.
function(map_model out pack source name)
  add_custom_command(OUTPUT ${packs}/${pack}/${name}.vtr
    COMMAND ${tool} model import ${source} ${packs}/${pack}/${name}.vtr --up none --pictures ${packs}/${pack}_tex
            ${ARGN}
    DEPENDS ${source} vosktool VERBATIM)
  set(${out} ${${out}} ${packs}/${pack}/${name}.vtr PARENT_SCOPE)
endfunction()
function(map_collision out pack source name)
  add_custom_command(OUTPUT ${packs}/${pack}/${name}.vtc
    COMMAND ${tool} collision import ${source} ${packs}/${pack}/${name}.vtc --up none
    DEPENDS ${source} vosktool VERBATIM)
  set(${out} ${${out}} ${packs}/${pack}/${name}.vtc PARENT_SCOPE)
endfunction()
# The packs "mapdata/<pack>.lzs" and "<pack>_tex.lzs" from their folders, and
# the loader's check of the map, as for map 0.
function(map_packs pack number)
  foreach(name ${pack} ${pack}_tex)
    add_custom_command(OUTPUT ${files}/mapdata/${name}.lzs
      COMMAND ${tool} package build ${packs}/${name} ${files}/mapdata/${name}.lzs
      DEPENDS ${ARGN} vosktool
      COMMENT "sample disc: mapdata/${name}.lzs" VERBATIM)
  endforeach()
  add_custom_command(OUTPUT ${made}/${pack}.checked
    COMMAND ${tool} map check ${files}/mapdata/${pack}.lzs --map ${number}
    COMMAND ${CMAKE_COMMAND} -E touch ${made}/${pack}.checked
    DEPENDS ${files}/mapdata/${pack}.lzs vosktool
    COMMENT "sample disc: map check mapdata/${pack}.lzs" VERBATIM)
  set(outputs ${outputs} ${files}/mapdata/${pack}.lzs ${files}/mapdata/${pack}_tex.lzs ${made}/${pack}.checked
      PARENT_SCOPE)
endfunction()

# Map 29, the element beast's arena (map29.py says what each file is).
set(m029_src ${made}/m029)
set(m029_made)
foreach(f main_map.mtl collision.mtl main_map1.obj main_map2.gltf main_map3.obj ban_main3.obj ban_main4.obj
          main_map.obj ck3_door.obj ban_mainx.obj kyu.gltf ban_glow.png kyuu1.png kyuu2.png kyuu3.png kyuu4.png
          kyuu5.png ken_14.gltf ken_15.gltf ken_16.gltf ken_17.gltf ken_18.gltf)
  list(APPEND m029_made ${m029_src}/${f})
endforeach()
add_custom_command(OUTPUT ${m029_made}
  COMMAND ${Python3_EXECUTABLE} ${field}/map29.py ${m029_src}
  DEPENDS ${field}/map29.py ${field}/mapkit.py ${field}/figures.py VERBATIM)
foreach(pack m029 m029_tex epc029-0 epc029-0_tex)
  file(MAKE_DIRECTORY ${packs}/${pack})
endforeach()
set(m029)
foreach(part main_map1 main_map3 ban_main4)
  map_model(m029 m029 ${m029_src}/${part}.obj ${part})
endforeach()
# The glowing circle's layer scrolls under the beast.
map_model(m029 m029 ${m029_src}/ban_main3.obj ban_main3 --scroll)
map_model(m029 m029 ${m029_src}/main_map2.gltf main_map2)
map_model(m029 m029 ${m029_src}/kyu.gltf kyu --scroll)
foreach(sword ken_14 ken_15 ken_16 ken_17 ken_18)
  map_model(m029 m029 ${m029_src}/${sword}.gltf ${sword})
endforeach()
foreach(hit main_map ck3_door ban_mainx)
  map_collision(m029 m029 ${m029_src}/${hit}.obj ${hit})
endforeach()
# The other parts' crystal pictures, and the stone pillars the beam raises.
foreach(k 2 3 4 5)
  add_custom_command(OUTPUT ${packs}/m029_tex/kyuu${k}.gim
    COMMAND ${tool} picture from-png ${m029_src}/kyuu${k}.png ${packs}/m029_tex/kyuu${k}.gim --format 8888
    DEPENDS ${m029_src}/kyuu${k}.png vosktool VERBATIM)
  list(APPEND m029 ${packs}/m029_tex/kyuu${k}.gim)
endforeach()
map_model(m029 m029 ${src}/effects/spells/sekityuu.obj sekityuu)
add_custom_command(OUTPUT ${packs}/m029/est029.bin
  COMMAND ${tool} enemy table ${field}/est029.txt ${packs}/m029/est029.bin
  DEPENDS ${field}/est029.txt vosktool VERBATIM)
list(APPEND m029 ${packs}/m029/est029.bin)
map_packs(m029 29 ${m029})
# Its phase pack holds nothing yet.
foreach(name epc029-0 epc029-0_tex)
  add_custom_command(OUTPUT ${files}/mapdata/${name}.lzs
    COMMAND ${tool} package build ${packs}/${name} ${files}/mapdata/${name}.lzs
    DEPENDS vosktool
    COMMENT "sample disc: mapdata/${name}.lzs" VERBATIM)
  list(APPEND outputs ${files}/mapdata/${name}.lzs)
endforeach()

# Map 10, the shore beyond map 0's exit, and map 71, the field behind the
# wireless menu: one part and its collision each; map 10 also its sea and the
# beach's wave sheets, which its standing effects scroll and move.
foreach(map 10 71)
  set(pack m0${map})
  set(dir ${made}/${pack})
  set(extra)
  if(map EQUAL 10)
    foreach(f sea.mtl sea.png nami01.png nami02.png nami03.png nami_edge.png por_mizux.obj por_nami1.obj
              por_nami2.obj por_nami3.obj por_nami4.obj por_nami5.obj por_nami6.obj por_nami7.obj)
      list(APPEND extra ${dir}/${f})
    endforeach()
  endif()
  add_custom_command(OUTPUT ${dir}/main_map.obj ${dir}/main_map.mtl ${dir}/hit.obj ${dir}/collision.mtl ${extra}
    COMMAND ${Python3_EXECUTABLE} ${field}/map${map}.py ${dir}
    DEPENDS ${field}/map${map}.py ${field}/mapkit.py ${field}/figures.py VERBATIM)
  file(MAKE_DIRECTORY ${packs}/${pack} ${packs}/${pack}_tex)
  set(contents)
  map_model(contents ${pack} ${dir}/main_map.obj main_map)
  map_collision(contents ${pack} ${dir}/hit.obj main_map)
  if(map EQUAL 10)
    foreach(model por_mizux por_nami1 por_nami2 por_nami3 por_nami4 por_nami5 por_nami6 por_nami7)
      map_model(contents ${pack} ${dir}/${model}.obj ${model} --scroll)
    endforeach()
  endif()
  map_packs(${pack} ${map} ${contents})
endforeach()
