# Installation and the Debian package.
#
# `cmake --install` lays out a Linux system: VXMonitor with its desktop entry,
# its icons in the hicolor theme, an XDG autostart entry and its manual page;
# vxutil in the preference pane's Resources folder (vxutil/CMakeLists.txt)
# with its manual page. Configure with CMAKE_INSTALL_PREFIX=/usr (the release
# preset does) for the system's own places; `cpack` then builds the .deb.

if(VX_FUZZ)
  return()  # fuzzing builds install nothing
endif()

include(GNUInstallDirs)

# Sessions start what lies in the system's autostart folder, /etc/xdg/autostart
# (unless XDG_CONFIG_DIRS says otherwise), for programs in /usr as in
# /usr/local. -DVX_AUTOSTART_DIR=... puts the entry elsewhere.
if(NOT DEFINED VX_AUTOSTART_DIR)
  if(CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?/?$")
    set(VX_AUTOSTART_DIR /etc/xdg/autostart)
  else()
    set(VX_AUTOSTART_DIR ${CMAKE_INSTALL_FULL_SYSCONFDIR}/xdg/autostart)
  endif()
endif()

# Manual pages and the changelog are installed compressed, as Debian has
# them: at the highest level, without a time stamp.
find_program(VX_GZIP gzip REQUIRED)
set(vx_gzipped)
# vx_gzip(SOURCE OUTPUT): a build rule for OUTPUT, SOURCE compressed.
function(vx_gzip source out)
  get_filename_component(dir ${out} DIRECTORY)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND sh -c "'${VX_GZIP}' -9 -n -c \"$1\" > \"$2\"" sh ${source} ${out}
    DEPENDS ${source}
    VERBATIM)
  set(vx_gzipped ${vx_gzipped} ${out} PARENT_SCOPE)
endfunction()

set(vx_man_pages "doc/vxutil.8")
if(VX_BUILD_MONITOR)
  list(APPEND vx_man_pages "doc/VXMonitor.1")
endif()
foreach(page IN LISTS vx_man_pages)
  get_filename_component(name ${page} NAME)
  string(REGEX MATCH "[0-9]$" section ${name})
  set(out ${CMAKE_BINARY_DIR}/man/${name}.gz)
  vx_gzip(${PROJECT_SOURCE_DIR}/${page} ${out})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

# The package's own documents: its copyright (machine-readable) and its
# changelog, in Debian's formats, where Debian keeps them; the overrides say
# why lintian's objections to vxutil's place do not apply.
set(vx_package vorlix-support)
set(vx_debian ${PROJECT_SOURCE_DIR}/cmake/debian)
set(vx_docdir ${CMAKE_INSTALL_DATADIR}/doc/${vx_package})
vx_gzip(${vx_debian}/changelog ${CMAKE_BINARY_DIR}/debian/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.gz ${vx_debian}/copyright
        DESTINATION ${vx_docdir})
install(FILES ${vx_debian}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ${vx_package})

if(VX_BUILD_MONITOR)
  set(vx_app_id com.corvanta.VXMonitor)
  set(vx_desktop ${PROJECT_SOURCE_DIR}/monitor/desktop)
  install(TARGETS VXMonitor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT monitor)
  install(FILES ${vx_desktop}/${vx_app_id}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT monitor)
  install(FILES ${vx_desktop}/${vx_app_id}-autostart.desktop DESTINATION ${VX_AUTOSTART_DIR}
          RENAME ${vx_app_id}.desktop COMPONENT monitor)
  # What software centres show of it.
  install(FILES ${vx_desktop}/${vx_app_id}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT monitor)

  # The application's icon: the drawing itself and renderings for the sizes
  # panels and menus ask for.
  include(${PROJECT_SOURCE_DIR}/monitor/resources/art/art.cmake)
  set(vx_icon_svg ${PROJECT_SOURCE_DIR}/monitor/resources/art/vxmonitor.svg)
  set(vx_icon_outputs)
  foreach(size 16 22 24 32 48 64 128 256)
    set(png ${CMAKE_BINARY_DIR}/icons/${size}/${vx_app_id}.png)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/icons/${size})
    vx_render_svg(${vx_icon_svg} ${png} ${size} ${size})
    list(APPEND vx_icon_outputs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            COMPONENT monitor)
  endforeach()
  add_custom_target(vx_icons ALL DEPENDS ${vx_icon_outputs})
  install(FILES ${vx_icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${vx_app_id}.svg COMPONENT monitor)
endif()

add_custom_target(vx_gzipped_docs ALL DEPENDS ${vx_gzipped})

# Stripped as Debian strips programs: no symbols, and none of the sections
# that only say which compiler built them (.comment, .note).
set(vx_programs /Library/PreferencePanes/Vorlix.prefPane/Contents/Resources/vxutil)
if(VX_BUILD_MONITOR)
  list(APPEND vx_programs "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/VXMonitor")
endif()
foreach(program IN LISTS vx_programs)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}${program}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endforeach()

# The Debian package: both programs in one.
set(VX_PACKAGE_MAINTAINER "Vorlix team <vorlix@corvanta.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${vx_package})
set(CPACK_PACKAGE_VENDOR Corvanta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Vorlix support programs: backup monitor and boot volume tool")
set(CPACK_PACKAGE_DESCRIPTION
    "VXMonitor shows in the system tray whether a scheduled Vorlix backup runs,\n\
its progress, the last result, the success rate and the next runs; it\n\
announces each run's end, stops a run on request and pauses backups.\n\
vxutil makes a cloned APFS system volume bootable; it lives in the\n\
preference pane's bundle under /Library/PreferencePanes.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The shared libraries' packages, found by dpkg-shlibdeps; and the sound
# library, which the monitor loads only when it first plays a sound, so that
# dpkg-shlibdeps does not see it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(VX_BUILD_MONITOR AND NOT VX_PORTABLE)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcanberra0")
endif()
# Sounds by name and a notification daemon come with any desktop; without
# them runs end silently and unannounced. On a Wayland session Qt needs its
# Wayland plugin (else it falls back to X11 through Xwayland, where there is one).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "sound-theme-freedesktop, qt6-wayland")
set(CPACK_STRIP_FILES ON)
# The autostart entry is the administrator's to change or empty: dpkg keeps
# their version on upgrades.
if(VX_BUILD_MONITOR)
  file(WRITE ${CMAKE_BINARY_DIR}/debian/conffiles
       "${VX_AUTOSTART_DIR}/com.corvanta.VXMonitor.desktop\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/conffiles)
endif()
# Absolute destinations (the pane's folder, /etc/xdg) land inside the package.
set(CPACK_SET_DESTDIR ON)
# A package that could not name its dependencies, or that holds a vxutil
# linked for measuring, is refused when cpack runs.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package-checks.cmake)
get_target_property(vx_vxutil_link_options vxutil LINK_OPTIONS)
if(vx_vxutil_link_options MATCHES "-static")
  set(CPACK_VX_VXUTIL_STATIC_FOR_MEASURING ON)
else()
  set(CPACK_VX_VXUTIL_STATIC_FOR_MEASURING OFF)
endif()
include(CPack)
