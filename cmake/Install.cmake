# What `cmake --install` lays down and what `cpack` packs. The installed player
# needs nothing from the source or build tree: its documents are inside the
# executable, and the desktop files below are filled in from the station
# profile at configure time.
include(GNUInstallDirs)

# ---- the profile values the desktop files carry ---------------------------
ilvo_profile_value(ilvo_identifier identifier)
ilvo_profile_value(ilvo_product productName)
ilvo_profile_value(ilvo_tagline tagline)
ilvo_profile_value(ilvo_version version)
ilvo_profile_value(ilvo_website hosts website)
ilvo_profile_value(ilvo_email contact email)

# The identifier names the desktop entry, the icon and the AppStream component,
# and becomes a file name: only the reverse-domain form is accepted.
if(NOT ilvo_identifier MATCHES "^[A-Za-z][A-Za-z0-9_-]*(\\.[A-Za-z][A-Za-z0-9_-]*)+$")
  message(FATAL_ERROR "${ILVO_STATION_FILE}: identifier \"${ilvo_identifier}\" is not a reverse-domain name")
endif()

# ---- Linux: desktop entry, AppStream metainfo, hicolor icons ---------------
if(UNIX AND NOT APPLE)
  set(ilvo_packaging_out "${CMAKE_BINARY_DIR}/packaging")

  # Qt on X11 sets WM_CLASS to (executable name, application name); the
  # application name is the product name (see src/app/application.cpp).
  set(ILVO_DESKTOP_ID "${ilvo_identifier}")
  get_target_property(ILVO_DESKTOP_EXEC ilvo-fm OUTPUT_NAME)
  if(NOT ILVO_DESKTOP_EXEC)
    set(ILVO_DESKTOP_EXEC ilvo-fm)
  endif()
  set(ILVO_DESKTOP_NAME "${ilvo_product}")
  set(ILVO_DESKTOP_COMMENT "${ilvo_product} — ${ilvo_tagline}: the station live, with what is on air and the schedule")
  set(ILVO_DESKTOP_WM_CLASS "${ilvo_product}")
  foreach(var ILVO_DESKTOP_NAME ILVO_DESKTOP_COMMENT ILVO_DESKTOP_WM_CLASS)
    # Desktop entry values are one line; a backslash starts an escape.
    string(REPLACE "\\" "\\\\" ${var} "${${var}}")
    string(REGEX REPLACE "[\r\n\t]" " " ${var} "${${var}}")
  endforeach()

  function(ilvo_xml_escape out text)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    string(REPLACE "\"" "&quot;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
  endfunction()
  ilvo_xml_escape(ILVO_METAINFO_NAME "${ilvo_product}")
  ilvo_xml_escape(ILVO_METAINFO_SUMMARY "${ilvo_product} — ${ilvo_tagline}: the station live, with what is on air and the schedule")
  ilvo_xml_escape(ILVO_METAINFO_HOMEPAGE "${ilvo_website}/")
  ilvo_xml_escape(ILVO_METAINFO_VERSION "${ilvo_version}")
  # The release date of this version: the day it is first configured, or the
  # day SOURCE_DATE_EPOCH names for a reproducible build.
  string(TIMESTAMP ilvo_today "%Y-%m-%d" UTC)
  set(ILVO_RELEASE_DATE "${ilvo_today}" CACHE STRING "release date written into the AppStream metainfo (YYYY-MM-DD)")
  set(ILVO_METAINFO_RELEASE_DATE "${ILVO_RELEASE_DATE}")

  configure_file("${CMAKE_SOURCE_DIR}/packaging/linux/desktop-entry.desktop.in"
    "${ilvo_packaging_out}/${ilvo_identifier}.desktop" @ONLY)
  configure_file("${CMAKE_SOURCE_DIR}/packaging/linux/metainfo.xml.in"
    "${ilvo_packaging_out}/${ilvo_identifier}.metainfo.xml" @ONLY)
  set(ILVO_DESKTOP_FILE "${ilvo_packaging_out}/${ilvo_identifier}.desktop")
  set(ILVO_METAINFO_FILE "${ilvo_packaging_out}/${ilvo_identifier}.metainfo.xml")

  install(FILES "${ILVO_DESKTOP_FILE}" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  install(FILES "${ILVO_METAINFO_FILE}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

  # Icons: the sizes desktops look for, scaled from the station icon, and the
  # vector drawing of the same icon for every other size.
  set(ilvo_station_icon "${CMAKE_SOURCE_DIR}/ui/documents/assets/icon.png")
  set(ilvo_scalable_icon "${CMAKE_SOURCE_DIR}/packaging/icons/station-icon.svg")
  find_program(ILVO_IMAGEMAGICK NAMES magick convert REQUIRED)
  set(ilvo_icon_files "")
  foreach(size 16 22 24 32 48 64 128 256 512)
    set(icon "${ilvo_packaging_out}/icons/${size}x${size}/${ilvo_identifier}.png")
    add_custom_command(OUTPUT "${icon}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${ilvo_packaging_out}/icons/${size}x${size}"
      COMMAND "${ILVO_IMAGEMAGICK}" "${ilvo_station_icon}" -filter Lanczos -resize ${size}x${size}
        -strip -define png:color-type=6 "PNG32:${icon}"
      DEPENDS "${ilvo_station_icon}"
      COMMENT "Scaling the station icon to ${size} px"
      VERBATIM)
    list(APPEND ilvo_icon_files "${icon}")
    install(FILES "${icon}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
  endforeach()
  install(FILES "${ilvo_scalable_icon}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
    RENAME "${ilvo_identifier}.svg")
  add_custom_target(ilvo_icons DEPENDS ${ilvo_icon_files})
  # Whoever builds the player has what installing it needs.
  add_dependencies(ilvo-fm ilvo_icons)
endif()

# ---- Windows: the Qt run-time beside the executable ------------------------
if(WIN32)
  set_target_properties(ilvo-fm PROPERTIES WIN32_EXECUTABLE ON)
  # Libraries of imported targets (brotli from vcpkg) and then windeployqt for
  # Qt, its plugins and the web engine's process and resources.
  install(FILES $<TARGET_RUNTIME_DLLS:ilvo-fm> DESTINATION "${CMAKE_INSTALL_BINDIR}")
  # Qt 6.5 renamed the argument that names the script's variable.
  if(Qt6_VERSION VERSION_LESS 6.5)
    qt_generate_deploy_app_script(TARGET ilvo-fm FILENAME_VARIABLE ilvo_deploy_script
      NO_UNSUPPORTED_PLATFORM_ERROR)
  else()
    qt_generate_deploy_app_script(TARGET ilvo-fm OUTPUT_SCRIPT ilvo_deploy_script
      NO_UNSUPPORTED_PLATFORM_ERROR)
  endif()
endif()

install(TARGETS ilvo-fm RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
if(WIN32)
  install(SCRIPT "${ilvo_deploy_script}")
endif()

# ---- the Debian package (a zip of the install folder on Windows) -----------
if(WIN32)
  set(CPACK_GENERATOR "ZIP")
else()
  set(CPACK_GENERATOR "DEB")
endif()
set(CPACK_PACKAGE_NAME "ilvo-fm")
set(CPACK_PACKAGE_VENDOR "${ilvo_product}")
set(CPACK_PACKAGE_VERSION "${ilvo_version}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${ilvo_product} desktop radio player")
set(CPACK_PACKAGE_DESCRIPTION
  "Plays the live stream of ${ilvo_product} (${ilvo_tagline}), shows what is on air, the recently played tracks and the schedule, and keeps playing from the notification area.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${ilvo_website}/")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ilvo_product} <${ilvo_email}>")
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Dependencies come from dpkg-shlibdeps alone: Debian's shlibs entry for the
# web engine library already names libqt6webenginecore6-bin, the package with
# its helper process (QtWebEngineProcess).
# Station texts (notices, titles) may carry emoji, which most desktop fonts lack.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, fonts-noto-color-emoji")
# The demo profile points every host at loopback addresses; a package of it
# would play nothing anywhere else.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/packaging/cpack-checks.cmake")
file(WRITE "${CPACK_PROJECT_CONFIG_FILE}" "
if(\"${ILVO_STATION}\" STREQUAL \"demo\")
  message(FATAL_ERROR \"This build uses the demo station profile. Packages are built with a real one: configure with -DILVO_STATION=ilvo-fm (or use 'make package').\")
endif()
")
include(CPack)
