# Read by cpack before it builds a package (CPACK_PROJECT_CONFIG_FILE): what
# the package cannot be right without stops it here, with what to install.

# A program counts as found only where it may be run.
cmake_policy(SET CMP0109 NEW)

if(CPACK_GENERATOR STREQUAL "DEB")
  # The package's Depends come from dpkg-shlibdeps, which reads each program's
  # libraries with the help of file. Without them cpack would still make a
  # package, with no Depends at all: it installs where Qt is missing and its
  # monitor then cannot start.
  foreach(tool dpkg-shlibdeps file)
    find_program(vx_tool_${tool} ${tool})
    if(NOT vx_tool_${tool})
      message(FATAL_ERROR
        "${tool} is not installed: without it the package would name none of the "
        "libraries it needs. Install what building the package needs with "
        "\"scripts/deps build monitor package\" (as root), or "
        "\"apt-get install dpkg-dev file\".")
    endif()
  endforeach()
  # Turned off (cpack -D ...), the Depends would name no library either.
  if(NOT CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
    message(FATAL_ERROR
      "CPACK_DEBIAN_PACKAGE_SHLIBDEPS is off: the package would name none of the "
      "libraries it needs.")
  endif()
  # The package ships vxutil as Debian ships programs, linked dynamically.
  if(CPACK_VX_VXUTIL_STATIC_FOR_MEASURING)
    message(FATAL_ERROR
      "vxutil is linked statically (VX_VXUTIL_STATIC_FOR_MEASURING=ON), which is for measuring only: "
      "configure with -DVX_VXUTIL_STATIC_FOR_MEASURING=OFF to build the package.")
  endif()
endif()
