# Reads values from the station profile, the one place hosts and station texts
# are written. Used at configure time and by the UI build script alike.

# ilvo_load_profile(<path>): the profile whose values ilvo_profile_value reads.
macro(ilvo_load_profile path)
  set(ILVO_PROFILE_PATH "${path}")
  file(READ "${path}" ILVO_PROFILE_TEXT)
endmacro()

# ilvo_profile_value(<out> [ESCAPED] <member>...): one value of the loaded
# profile; a missing member stops the build. ESCAPED escapes backslashes and
# quotes, for values written into C++ or JSON string literals.
function(ilvo_profile_value out)
  set(members ${ARGN})
  list(GET members 0 first)
  if(first STREQUAL "ESCAPED")
    list(REMOVE_AT members 0)
  endif()
  string(JSON value ERROR_VARIABLE error GET "${ILVO_PROFILE_TEXT}" ${members})
  if(error)
    message(FATAL_ERROR "${ILVO_PROFILE_PATH}: ${error}")
  endif()
  if(first STREQUAL "ESCAPED")
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
