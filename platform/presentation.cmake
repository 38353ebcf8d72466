# Presentation: window, renderer, head-mounted view, head tracking, audio, texts and overlay,
# animation. Headless runs use only the state parts; the GL and OpenAL parts are used by the
# `play` and `screenshot` verbs.
pkg_check_modules(VR_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(VR_EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(VR_OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(VR_EGL REQUIRED IMPORTED_TARGET egl)

set(VR_PRESENTATION_SOURCES
  render/PresentationSystem.cpp
  render/StbLibraries.cpp
  render/Texture.cpp
  render/Material.cpp
  render/Font.cpp
  ui/Gui.cpp
  view/Camera.cpp
  render/MeshRenderer.cpp
  render/Light.cpp
  render/SpriteRenderer.cpp
  render/ParticleSystem.cpp
  render/TextMesh.cpp
  ui/UiText.cpp
  ui/UiImage.cpp
  ui/Slider.cpp
  ui/CanvasGroup.cpp
  audio/AudioClip.cpp
  audio/AudioSource.cpp
  animation/AnimatorController.cpp
  animation/Animator.cpp
  view/HeadMountedView.cpp
  view/GazeReticle.cpp
  view/HeadTracker.cpp
  render/GlRenderer.cpp
  render/OffscreenGl.cpp
  audio/OpenAlOutput.cpp
)
list(TRANSFORM VR_PRESENTATION_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
target_sources(vr_platform PRIVATE ${VR_PRESENTATION_SOURCES})
target_include_directories(vr_platform SYSTEM PUBLIC /usr/include/stb)
target_link_libraries(vr_platform PUBLIC PkgConfig::VR_SDL2 PkgConfig::VR_EPOXY PkgConfig::VR_OPENAL PkgConfig::VR_EGL)
