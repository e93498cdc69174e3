# Runs the app offscreen through a script, in a fresh home with no key pair, on the app's own
# bundle, in English whatever the locale. Keeps the snapshots in WORK/snapshots.
# cmake -DAPP=... -DBUNDLE=... -DSCRIPT=... -DWORK=... -P RunAppWalk.cmake
foreach(name APP BUNDLE SCRIPT WORK)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "RunAppWalk: ${name} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/home)

set(ENV{TRANSMITTER_FINDER_BUNDLE} ${BUNDLE})
set(ENV{QT_QPA_PLATFORM} offscreen)
foreach(variable TRANSMITTER_FINDER_HOME TRANSMITTER_FINDER_AWS_ACCESS_KEY_ID
                 TRANSMITTER_FINDER_AWS_SECRET_ACCESS_KEY TRANSMITTER_FINDER_S3_ENDPOINT)
  unset(ENV{${variable}})
endforeach()

execute_process(
  COMMAND ${APP} --home ${WORK}/home --offscreen --no-camera --language en --script ${SCRIPT}
          --snapshot ${WORK}/snapshots
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 25)
message("${out}${err}")
file(REMOVE_RECURSE ${WORK}/home)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the app ended with ${code}")
endif()
# Each named snapshot, and what its text description says is on screen.
set(expect_loading "screen SplashScreenViewController")
set(expect_prompt "screen SplashScreenViewController")
set(expect_notice "alert \"Notice\"")
set(expect_map "screen MapViewController")
set(expect_help "screen HelpView")
set(expect_prompt-again "screen SplashScreenViewController")
set(expect_map-again "screen MapViewController")
foreach(shot loading prompt notice map help prompt-again map-again)
  file(GLOB found ${WORK}/snapshots/*-${shot}.png)
  if(NOT found)
    message(FATAL_ERROR "no snapshot \"${shot}\"")
  endif()
  file(GLOB described ${WORK}/snapshots/*-${shot}.txt)
  if(NOT described)
    message(FATAL_ERROR "no description of the snapshot \"${shot}\"")
  endif()
  file(READ ${described} text)
  string(FIND "${text}" "${expect_${shot}}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the snapshot \"${shot}\" shows no ${expect_${shot}}:\n${text}")
  endif()
endforeach()
# The map shows the transmitter on Tryvasshøgda as a pin.
file(GLOB described ${WORK}/snapshots/*-map.txt)
file(READ ${described} text)
string(REGEX MATCH "pin at [0-9.]+ [0-9.]+ coordinate 59\\.98860 10\\.66810" pin "${text}")
if(NOT pin)
  message(FATAL_ERROR "the map shows no pin on Tryvasshøgda:\n${text}")
endif()
