# Builds the UI into OUT_DIR: installs the npm packages when node_modules is
# missing or older than package-lock.json, then runs `npm run build`.
# The shipped documents config.json and ads.json are templates: their @NAME@
# fields are filled from the station profile here, so the profile stays the
# one place hosts and station details are written.
# cmake -DUI_DIR=... -DOUT_DIR=... -DSTATION=... -DNPM=... -DSTAMP=... -P build-ui.cmake

# Several build folders may build the UI at once; they share node_modules.
file(LOCK "${UI_DIR}/.npm.lock" GUARD PROCESS TIMEOUT 900)

set(installed "${UI_DIR}/node_modules/.package-lock.json")
if(NOT EXISTS "${installed}" OR "${UI_DIR}/package-lock.json" IS_NEWER_THAN "${installed}")
  message(STATUS "npm ci in ${UI_DIR}")
  execute_process(COMMAND "${NPM}" ci --no-audit --no-fund
    WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${UI_DIR}")
  endif()
endif()

set(ENV{ILVO_STATION} "${STATION}")
execute_process(COMMAND "${NPM}" run build -- --outDir "${OUT_DIR}" --emptyOutDir
  WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "npm run build failed in ${UI_DIR}")
endif()
# ---- station values into the shipped documents ---------------------------
get_filename_component(station_file "${UI_DIR}/../station/${STATION}.json" ABSOLUTE)
file(READ "${station_file}" profile)
function(from_profile name)
  string(JSON value ERROR_VARIABLE error GET "${profile}" ${ARGN})
  if(error)
    message(FATAL_ERROR "${station_file}: ${error}")
  endif()
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${name} "${value}" PARENT_SCOPE)
endfunction()
from_profile(PRODUCT_NAME productName)
from_profile(TAGLINE tagline)
from_profile(VERSION version)
from_profile(RADIO_SERVER hosts radioServer)
from_profile(STREAM_PROXY hosts streamProxy)
from_profile(WEBSITE hosts website)
from_profile(SOCIAL_FACEBOOK social facebook)
from_profile(SOCIAL_INSTAGRAM social instagram)
from_profile(SOCIAL_INSTAGRAM_SHIPPED social instagramShipped)
from_profile(SOCIAL_GOOGLE_PLAY social googlePlay)
from_profile(SOCIAL_HOSTING social hosting)
from_profile(CONTACT_PHONE contact phone)
from_profile(CONTACT_PHONE2 contact phone2)
from_profile(CONTACT_EMAIL contact email)
from_profile(CONTACT_ADDRESS contact address)
from_profile(CONTACT_DISPLAY_ADDRESS contact displayAddress)

foreach(document config.json ads.json)
  set(path "${OUT_DIR}/${document}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${document} missing from the UI build")
  endif()
  file(READ "${path}" text)
  string(REGEX MATCHALL "@[A-Z0-9_]+@" fields "${text}")
  foreach(field ${fields})
    string(REPLACE "@" "" field "${field}")
    if(NOT DEFINED ${field})
      message(FATAL_ERROR "${document}: no profile value for @${field}@")
    endif()
  endforeach()
  string(CONFIGURE "${text}" text @ONLY)
  string(JSON type ERROR_VARIABLE error TYPE "${text}")
  if(error)
    message(FATAL_ERROR "${document} is not valid JSON after filling in: ${error}")
  endif()
  file(WRITE "${path}" "${text}")
endforeach()

file(TOUCH "${STAMP}")
