# Physics (Bullet) and navigation (Recast/Detour) for the engine layer.
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)

find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
foreach(lib Recast Detour DetourCrowd)
  find_library(RECAST_${lib}_LIBRARY NAMES ${lib} REQUIRED)
endforeach()

target_sources(vr_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/physics/Collider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/physics/BoxCollider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/physics/SphereCollider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/physics/CapsuleCollider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/physics/MeshCollider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/physics/Rigidbody.cpp
  ${CMAKE_CURRENT_LIST_DIR}/physics/Physics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/physics/PhysicsWorld.cpp
  ${CMAKE_CURRENT_LIST_DIR}/navigation/NavMeshAgent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/navigation/NavMeshObstacle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/navigation/NavMesh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/physics/PhysicsComponents.cpp
)
# Library headers stay inside the engine layer's .cpp files: PUBLIC only for the benchmarks,
# which compare our layer with the bare libraries in one program.
target_include_directories(vr_platform PUBLIC ${RECAST_INCLUDE_DIR})
target_link_libraries(vr_platform PUBLIC PkgConfig::BULLET ${RECAST_DetourCrowd_LIBRARY}
                      ${RECAST_Detour_LIBRARY} ${RECAST_Recast_LIBRARY})
