# Presentation: window, renderer, head-mounted view, head tracking, audio, texts and overlay,
# animation. Headless runs use only the state parts; the GL and OpenAL parts are used by the
# `play` and `screenshot` verbs.
pkg_check_modules(VR_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(VR_EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(VR_OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(VR_EGL REQUIRED IMPORTED_TARGET egl)

set(VR_PRESENTATION_SOURCES
  PresentationSystem.cpp
  StbLibraries.cpp
  Texture.cpp
  Material.cpp
  Font.cpp
  Gui.cpp
  Camera.cpp
  MeshRenderer.cpp
  Light.cpp
  SpriteRenderer.cpp
  ParticleSystem.cpp
  TextMesh.cpp
  UiText.cpp
  UiImage.cpp
  Slider.cpp
  CanvasGroup.cpp
  AudioClip.cpp
  AudioSource.cpp
  AnimatorController.cpp
  Animator.cpp
  HeadMountedView.cpp
  GazeReticle.cpp
  HeadTracker.cpp
  GlRenderer.cpp
  OffscreenGl.cpp
  OpenAlOutput.cpp
)
list(TRANSFORM VR_PRESENTATION_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
target_sources(vr_platform PRIVATE ${VR_PRESENTATION_SOURCES})
target_include_directories(vr_platform SYSTEM PUBLIC /usr/include/stb)
target_link_libraries(vr_platform PUBLIC PkgConfig::VR_SDL2 PkgConfig::VR_EPOXY PkgConfig::VR_OPENAL PkgConfig::VR_EGL)
