# The screenshots of the metainfo, made by the program itself from the pack
# the build made: the frame on screen at each moment below, as a headless
# run's --digest-png writes it (640x480, the show's own pixels).
#   cmake -DPROGRAM=brovanel -DPACK=DIR -DOUT=DIR -P scripts/screenshots.cmake
# OUT/NAME.png for each NAME=START below.
set(SHOTS "title=title+4" "tunnel=tunnel+12" "object=object+10" "window=window+8")
file(MAKE_DIRECTORY ${OUT})
foreach(shot ${SHOTS})
  string(REPLACE "=" ";" parts ${shot})
  list(GET parts 0 name)
  list(GET parts 1 start)
  set(digest ${OUT}/${name}.digest)
  execute_process(
    COMMAND ${PROGRAM} --headless --quiet --no-config --data ${PACK} --size 640x480 --start ${start}
            --seconds 0.02 --digest ${digest} --digest-png 0-0
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
  if(NOT status EQUAL 0 OR NOT EXISTS ${digest}.frame-000000.png)
    message(FATAL_ERROR "screenshot ${name} (--start ${start}) failed: ${said}")
  endif()
  file(RENAME ${digest}.frame-000000.png ${OUT}/${name}.png)
  file(REMOVE ${digest})
endforeach()
