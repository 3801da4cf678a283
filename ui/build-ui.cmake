# Builds the UI into OUT_DIR: installs the npm packages when node_modules is
# missing or older than package-lock.json, then runs `npm run build`.
# The shipped documents config.json and ads.json are templates: their @NAME@
# fields are filled from the station profile here, so the profile stays the
# one place hosts and station details are written.
# cmake -DUI_DIR=... -DOUT_DIR=... -DSTATION=... -DNPM=... -DSTAMP=... -P build-ui.cmake

include("${UI_DIR}/../scripts/npm-ci.cmake")
ilvo_npm_ci("${UI_DIR}" "${NPM}")

set(ENV{ILVO_STATION} "${STATION}")
execute_process(COMMAND "${NPM}" run build -- --outDir "${OUT_DIR}" --emptyOutDir
  WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "npm run build failed in ${UI_DIR}")
endif()
# ---- station values into the shipped documents ---------------------------
get_filename_component(station_file "${UI_DIR}/../station/${STATION}.json" ABSOLUTE)
include("${UI_DIR}/../cmake/StationProfile.cmake")
ilvo_load_profile("${station_file}")
ilvo_profile_value(PRODUCT_NAME ESCAPED productName)
ilvo_profile_value(TAGLINE ESCAPED tagline)
ilvo_profile_value(VERSION ESCAPED version)
ilvo_profile_value(RADIO_SERVER ESCAPED hosts radioServer)
ilvo_profile_value(STREAM_PROXY ESCAPED hosts streamProxy)
ilvo_profile_value(WEBSITE ESCAPED hosts website)
ilvo_profile_value(SOCIAL_FACEBOOK ESCAPED social facebook)
ilvo_profile_value(SOCIAL_INSTAGRAM ESCAPED social instagram)
ilvo_profile_value(SOCIAL_INSTAGRAM_SHIPPED ESCAPED social instagramShipped)
ilvo_profile_value(SOCIAL_GOOGLE_PLAY ESCAPED social googlePlay)
ilvo_profile_value(SOCIAL_HOSTING ESCAPED social hosting)
ilvo_profile_value(CONTACT_PHONE ESCAPED contact phone)
ilvo_profile_value(CONTACT_PHONE2 ESCAPED contact phone2)
ilvo_profile_value(CONTACT_EMAIL ESCAPED contact email)
ilvo_profile_value(CONTACT_ADDRESS ESCAPED contact address)
ilvo_profile_value(CONTACT_DISPLAY_ADDRESS ESCAPED contact displayAddress)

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
