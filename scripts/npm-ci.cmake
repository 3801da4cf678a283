# Installs a folder's npm packages with `npm ci` when node_modules is missing
# or older than package-lock.json; otherwise does nothing.
#   cmake -DDIR=<folder with package-lock.json> [-DNPM=npm] -P scripts/npm-ci.cmake
# or include() it and call ilvo_npm_ci(<folder> <npm>).

function(ilvo_npm_ci dir npm)
  # Several builds and `make` runs may ask at once; they share node_modules,
  # so one installs and the others find it fresh afterwards.
  file(LOCK "${dir}/.npm.lock" GUARD FUNCTION TIMEOUT 900)
  set(installed "${dir}/node_modules/.package-lock.json")
  if(EXISTS "${installed}" AND NOT "${dir}/package-lock.json" IS_NEWER_THAN "${installed}")
    return()
  endif()
  message(STATUS "npm ci in ${dir}")
  execute_process(COMMAND "${npm}" ci --no-audit --no-fund
    WORKING_DIRECTORY "${dir}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${dir}")
  endif()
  # npm may leave the lock file's time equal to or after its own record.
  file(TOUCH "${installed}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED DIR)
  if(NOT DEFINED NPM)
    find_program(NPM NAMES npm.cmd npm REQUIRED)
  endif()
  ilvo_npm_ci("${DIR}" "${NPM}")
endif()
