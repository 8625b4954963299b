# The demo's two images (and, for the Linux desktop, its icon sizes), generated at build time by
# tools/make_images.cpp into Data/images beside the program: the same pictures on every
# platform. When cross-building, the tool is built for the build machine.
set(VERMICOR_ICON_SIZES 16 32 48 64 128 256)

# vermicor_images([ICONS] [ICO]): the target `vermicor_images`; ICONS adds the PNG icon sizes
# in icons/ and the same sizes as a C++ source, window_icon.cpp (VERMICOR_WINDOW_ICON_SOURCE in
# the caller's scope), for the windows' icon; ICO the Windows icon vermicor.ico; WEB_ICONS the
# page's icons in web-icons/.
function(vermicor_images)
  cmake_parse_arguments(ARG "ICONS;ICO;WEB_ICONS" "" "" ${ARGN})
  set(images ${CMAKE_BINARY_DIR}/Data/images)
  if(CMAKE_CROSSCOMPILING)
    set(tool ${CMAKE_BINARY_DIR}/host/make_images)
    add_custom_command(
      OUTPUT ${tool}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
      COMMAND c++ -std=c++20 -O2 -o ${tool} ${PROJECT_SOURCE_DIR}/tools/make_images.cpp
      DEPENDS ${PROJECT_SOURCE_DIR}/tools/make_images.cpp
      COMMENT "Building make_images for the build machine")
    set(tool_dependency ${tool})
  else()
    add_executable(make_images ${PROJECT_SOURCE_DIR}/tools/make_images.cpp)
    set(tool make_images)
    set(tool_dependency make_images)
  endif()
  set(outputs ${images}/Tube.bmp ${images}/background.bmp)
  set(icon_arguments)
  if(ARG_ICONS)
    set(icon_arguments --icons ${CMAKE_BINARY_DIR}/icons)
    foreach(size ${VERMICOR_ICON_SIZES})
      list(APPEND outputs ${CMAKE_BINARY_DIR}/icons/vermicor-${size}.png)
    endforeach()
    set(window_icon ${CMAKE_BINARY_DIR}/icons/window_icon.cpp)
    list(APPEND icon_arguments --window-icon ${window_icon})
    list(APPEND outputs ${window_icon})
    set(VERMICOR_WINDOW_ICON_SOURCE ${window_icon} PARENT_SCOPE)
  endif()
  if(ARG_ICO)
    list(APPEND icon_arguments --ico ${CMAKE_BINARY_DIR}/vermicor.ico)
    list(APPEND outputs ${CMAKE_BINARY_DIR}/vermicor.ico)
  endif()
  if(ARG_WEB_ICONS)
    set(web ${CMAKE_BINARY_DIR}/web-icons)
    list(APPEND icon_arguments --web-icons ${web})
    list(APPEND outputs ${web}/vermicor-32.png ${web}/vermicor-192.png ${web}/vermicor-512.png
         ${web}/vermicor-maskable-512.png)
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${images} ${CMAKE_BINARY_DIR}/icons
            ${CMAKE_BINARY_DIR}/web-icons
    COMMAND ${tool} ${images} ${icon_arguments}
    DEPENDS ${tool_dependency}
    COMMENT "Generating the demo's images")
  add_custom_target(vermicor_images ALL DEPENDS ${outputs})
endfunction()
