# cmake -DSRC=file -DDST=file -DSTAMP=vexa_stamp -P StampCopy.cmake: copies a data file into the
# run tree and stamps the copy with the program's stamp (read with the run tree's settings).
get_filename_component(dir ${DST} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
configure_file(${SRC} ${DST} COPYONLY)
execute_process(COMMAND ${STAMP} --settings-dir . ${DST} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "stamping ${DST} failed (${rc})")
endif()
