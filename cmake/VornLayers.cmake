# Layers that the build enforces.
#
#   vorn_layer(<target> FOLDERS <folder>... | FILES <file>...  MAY_USE <prefix>...
#              [WINDOWS_HEADERS] [PROCESS_ENTRY <file>])
#
# Before <target> is compiled, every source and header in FOLDERS (or the
# FILES, where one folder holds more than one floor) is read, and
# each quoted include of a project folder must begin with one of the MAY_USE
# prefixes ("base/", or a single header such as "platform/windows.h"). Only
# a layer given WINDOWS_HEADERS may include the system's Windows headers: the
# logic reaches Windows through platform/windows.h alone, except for the one
# PROCESS_ENTRY file that holds WinMain. A wrong include
# fails the build with the file, the line and the include.

set(VORN_LAYER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/CheckLayer.cmake)

function(vorn_layer target)
  cmake_parse_arguments(LAYER "WINDOWS_HEADERS" "PROCESS_ENTRY" "FOLDERS;FILES;MAY_USE" ${ARGN})
  set(files "")
  foreach(folder IN LISTS LAYER_FOLDERS)
    # Read-only use of a glob: the check must see a header added later too.
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h
         ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  foreach(file IN LISTS LAYER_FILES)
    list(APPEND files ${CMAKE_SOURCE_DIR}/${file})
  endforeach()
  set(config ${CMAKE_BINARY_DIR}/layers/${target}.cmake)
  file(WRITE ${config} "set(LAYER_FILES \"${files}\")\nset(LAYER_MAY_USE \"${LAYER_MAY_USE}\")\n"
                       "set(LAYER_WINDOWS_HEADERS ${LAYER_WINDOWS_HEADERS})\n"
                       "set(LAYER_PROCESS_ENTRY \"${CMAKE_SOURCE_DIR}/${LAYER_PROCESS_ENTRY}\")\n")
  set(stamp ${CMAKE_BINARY_DIR}/layers/${target}.checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLAYER_CONFIG=${config} -P ${VORN_LAYER_SCRIPT}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files} ${config} ${VORN_LAYER_SCRIPT}
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  add_custom_target(${target}_layer DEPENDS ${stamp})
  add_dependencies(${target} ${target}_layer)
endfunction()
