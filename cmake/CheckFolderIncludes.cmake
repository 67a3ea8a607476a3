# cmake -DSOURCE_DIR=<tree> -P CheckFolderIncludes.cmake
# Fails, naming every offending line, when the framework (src/) includes a room folder or
# plugin/, or when a room folder includes another room folder or plugin/. What several rooms
# share belongs to the framework or the card library, so that each room stands on those alone.

set(room_folders dezhou bigpinea hundred lottery)
if(NOT SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR must name the source tree")
endif()

# Appends to `violations` every include in `folder` of a folder listed in `forbidden`.
function(check_folder folder forbidden)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  list(JOIN forbidden "|" alternatives)
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${alternatives})/")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
      list(APPEND violations "${shown}: ${line}")
    endforeach()
  endforeach()
  set(violations ${violations} PARENT_SCOPE)
endfunction()

set(violations)
check_folder(src "${room_folders};plugin")
foreach(room IN LISTS room_folders)
  set(others ${room_folders})
  list(REMOVE_ITEM others ${room})
  check_folder(${room} "${others};plugin")
endforeach()

if(violations)
  list(JOIN violations "\n  " shown)
  message(FATAL_ERROR "includes across folders that must stay apart:\n  ${shown}")
endif()
message(STATUS "no folder includes one it must not depend on")
