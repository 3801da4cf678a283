# Checks that the packer refuses bad input with a message and no output:
# a folder without index.html, a page without <head>, a file name the host
# could not serve plainly, a profile without hosts.
#   cmake -DPACKER=<ilvo_packer> -DPROFILE=<station.json> -DWORK=<scratch dir> -P packer-errors.cmake

function(expect_refusal name profile message)
  set(out "${WORK}/${name}.cpp")
  execute_process(COMMAND "${PACKER}" --dist "${WORK}/${name}" --profile "${profile}" --out "${out}"
    RESULT_VARIABLE result ERROR_VARIABLE error)
  if(result EQUAL 0 OR EXISTS "${out}")
    message(FATAL_ERROR "${name}: accepted (exit ${result})")
  endif()
  if(NOT error MATCHES "${message}")
    message(FATAL_ERROR "${name}: message '${error}' does not say '${message}'")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/good/index.html" "<html><head></head></html>")
file(WRITE "${WORK}/no-page/app.js" "1")
file(WRITE "${WORK}/no-head/index.html" "<html><body></body></html>")
file(WRITE "${WORK}/odd-name/index.html" "<html><head></head></html>")
file(WRITE "${WORK}/odd-name/my file.js" "1")
file(WRITE "${WORK}/no-hosts.json" "{\"hosts\": {}}")

expect_refusal(no-page "${PROFILE}" "no index.html")
expect_refusal(no-head "${PROFILE}" "no <head>")
expect_refusal(odd-name "${PROFILE}" "/my file.js")
set(good_dir "${WORK}/good")
file(RENAME "${good_dir}" "${WORK}/bad-profile")
expect_refusal(bad-profile "${WORK}/no-hosts.json" "needs hosts.radioServer")

# And the good case packs.
file(RENAME "${WORK}/bad-profile" "${good_dir}")
execute_process(COMMAND "${PACKER}" --dist "${good_dir}" --profile "${PROFILE}" --out "${WORK}/good.cpp"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS "${WORK}/good.cpp")
  message(FATAL_ERROR "a minimal folder was refused")
endif()
file(REMOVE_RECURSE "${WORK}")
