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
  # The package ships vxutil as Debian ships programs, linked dynamically.
  if(CPACK_VX_STATIC_VXUTIL)
    message(FATAL_ERROR
      "vxutil is linked statically (VX_STATIC_VXUTIL=ON), which is for measuring only: "
      "configure with -DVX_STATIC_VXUTIL=OFF to build the package.")
  endif()
endif()
