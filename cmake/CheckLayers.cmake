# Run at every build (cmake -DSOURCE_DIR=... -P CheckLayers.cmake): fails the build when a file
# reaches across a boundary that the link lines alone cannot police.
#
# 1. The engine layer's folders include each other only downwards (the graph has no cycle).
#    A folder may include itself and the folders listed for it here.
# 2. The game's folders talk to the engine layer, never to its libraries: a game file includes
#    the standard library, the engine's and the game's own headers, and nothing else. (A library
#    installed under /usr/include is found without any include path, so linking it privately is
#    not enough to keep it out.) Not even glm by name: the engine's maths (platform/base/Math.h)
#    is what game code uses.
# 3. No two game folders include each other (what components do to each other goes through the
#    engine's registry: core/Damage.h, scene events, operations by name).

cmake_minimum_required(VERSION 3.25)

set(VR_LAYER_base "")
set(VR_LAYER_services base)
set(VR_LAYER_scene base services)
set(VR_LAYER_physics base services scene)
set(VR_LAYER_navigation base services scene physics)
set(VR_LAYER_view base services scene physics)
set(VR_LAYER_animation base services scene)
set(VR_LAYER_render base services scene physics view)
set(VR_LAYER_ui base services scene physics view render)
set(VR_LAYER_audio base services scene physics view)
set(VR_LAYER_device base)

set(VR_GAME_FOLDERS core enemies interaction missions vehicles effects flow progress content game)

set(problems "")

file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/platform ${SOURCE_DIR}/platform/*)
foreach(folder ${folders})
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/platform/${folder})
    continue()
  endif()
  if(NOT DEFINED VR_LAYER_${folder})
    string(APPEND problems "platform/${folder}/ is not in the folder graph of cmake/CheckLayers.cmake\n")
    continue()
  endif()
  file(GLOB_RECURSE files ${SOURCE_DIR}/platform/${folder}/*.h ${SOURCE_DIR}/platform/${folder}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"platform/[a-z]+/")
    foreach(line ${includes})
      string(REGEX REPLACE ".*\"platform/([a-z]+)/.*" "\\1" target "${line}")
      if(NOT target STREQUAL folder AND NOT target IN_LIST VR_LAYER_${folder})
        file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
        string(APPEND problems "${rel}: platform/${folder}/ may not include platform/${target}/ (${line})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

foreach(folder ${VR_GAME_FOLDERS})
  set(VR_GAME_USES_${folder} "")
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} quoted REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
    foreach(line ${quoted})
      string(REGEX REPLACE ".*\"([a-z]+)/.*" "\\1" used "${line}")
      if(NOT used STREQUAL folder AND used IN_LIST VR_GAME_FOLDERS AND NOT used IN_LIST VR_GAME_USES_${folder})
        list(APPEND VR_GAME_USES_${folder} ${used})
      endif()
    endforeach()
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*<")
    foreach(line ${includes})
      string(REGEX REPLACE ".*<([^>]+)>.*" "\\1" header "${line}")
      # Standard headers have neither a folder nor an extension (<vector>, <cmath>).
      if(header MATCHES "[./]")
        file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
        string(APPEND problems "${rel}: game code uses the engine layer, not the library behind <${header}>\n")
      endif()
    endforeach()
    # glm is the engine's maths type, but game code names it only through platform/base/Math.h.
    file(STRINGS ${file} glm REGEX "glm::")
    if(glm)
      file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
      string(APPEND problems "${rel}: game code uses the engine's maths (Vec3, Distance...), not glm:: itself\n")
    endif()
  endforeach()
endforeach()

foreach(folder ${VR_GAME_FOLDERS})
  foreach(used ${VR_GAME_USES_${folder}})
    if(folder IN_LIST VR_GAME_USES_${used} AND folder STRLESS used)
      string(APPEND problems "${folder}/ and ${used}/ include each other\n")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Layer check failed:\n${problems}")
endif()
