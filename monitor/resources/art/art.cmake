# The monitor's artwork: SVG drawings in this folder, rendered at build time
# at 1x and 2x into the program's resources under the names the controller
# asks for ("vx.tiff", "full_disk_access_2", ...; "@2x" before the suffix for
# the double size). The content is PNG whatever the name says.

find_program(VX_RSVG_CONVERT rsvg-convert)
if(NOT VX_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert not found: scripts/deps monitor installs it (librsvg2-bin)")
endif()

set(VX_ART_DIR ${CMAKE_CURRENT_LIST_DIR})
# The sizes icons are rendered at, beside the scalable drawing.
set(VX_ICON_SIZES 16 22 24 32 48 64 128 256)

# vx_render_svg(SVG PNG WIDTH HEIGHT): a build rule for one rendering.
function(vx_render_svg svg png width height)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${VX_RSVG_CONVERT} --width ${width} --height ${height} --format png
            --output ${png} ${svg}
    DEPENDS ${svg}
    COMMENT "Rendering ${png}"
    VERBATIM)
endfunction()

# vx_add_art(TARGET): the images as resources of TARGET under ":/images/".
function(vx_add_art target)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/art)
  file(MAKE_DIRECTORY ${out})
  # drawing | resource name | size at 1x
  set(images
      "vx|vx.tiff|22x22"
      "running|running.tiff|22x22"
      "complete|complete.tiff|16x16"
      "caution_small|caution_small.tiff|16x16"
      "full_disk_access_1|full_disk_access_1|440x280"
      "full_disk_access_2|full_disk_access_2|440x280"
      "full_disk_access_4|full_disk_access_4|440x280"
      "full_disk_access_6|full_disk_access_6|440x280"
      "full_disk_access_8|full_disk_access_8|440x280"
      "full_disk_access_9|full_disk_access_9|440x280")
  set(files)
  foreach(entry IN LISTS images)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 drawing)
    list(GET fields 1 resource)
    list(GET fields 2 size)
    string(REPLACE "x" ";" size "${size}")
    list(GET size 0 width)
    list(GET size 1 height)
    math(EXPR width2 "${width} * 2")
    math(EXPR height2 "${height} * 2")
    # "name.tiff" doubles as "name@2x.tiff", "name" as "name@2x".
    string(FIND "${resource}" "." dot)
    if(dot EQUAL -1)
      set(resource2 "${resource}@2x")
    else()
      string(SUBSTRING "${resource}" 0 ${dot} stem)
      string(SUBSTRING "${resource}" ${dot} -1 suffix)
      set(resource2 "${stem}@2x${suffix}")
    endif()

    vx_render_svg(${VX_ART_DIR}/${drawing}.svg ${out}/${drawing}.png ${width} ${height})
    vx_render_svg(${VX_ART_DIR}/${drawing}.svg ${out}/${drawing}@2x.png ${width2} ${height2})
    set_source_files_properties(${out}/${drawing}.png PROPERTIES QT_RESOURCE_ALIAS ${resource})
    set_source_files_properties(${out}/${drawing}@2x.png PROPERTIES QT_RESOURCE_ALIAS
                                                                    ${resource2})
    list(APPEND files ${out}/${drawing}.png ${out}/${drawing}@2x.png)
  endforeach()
  qt_add_resources(${target} vxmonitor_images PREFIX /images BASE ${out} FILES ${files})

  # The tray icons and the application's icon at every size hosts ask for
  # (16 px on some panels, 22-24 on most, more on high-density screens), as
  # ":/icons/DRAWING/SIZE.png": a host given all of them scales none.
  set(icon_files)
  foreach(drawing vx running vxmonitor)
    file(MAKE_DIRECTORY ${out}/icons/${drawing})
    foreach(size ${VX_ICON_SIZES})
      vx_render_svg(${VX_ART_DIR}/${drawing}.svg ${out}/icons/${drawing}/${size}.png ${size}
                    ${size})
      list(APPEND icon_files ${out}/icons/${drawing}/${size}.png)
    endforeach()
  endforeach()
  qt_add_resources(${target} vxmonitor_icons PREFIX /icons BASE ${out}/icons FILES ${icon_files})

  # The tray icons as symbolic drawings, for panels that colour an icon they
  # are given by name, as ":/symbolic/DRAWING-symbolic.svg".
  qt_add_resources(${target} vxmonitor_symbolic PREFIX /symbolic BASE ${VX_ART_DIR}/symbolic
                   FILES ${VX_ART_DIR}/symbolic/vx-symbolic.svg
                         ${VX_ART_DIR}/symbolic/running-symbolic.svg)
endfunction()
