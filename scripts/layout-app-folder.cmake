# Copies SRC into DST without replacing files that exist, then makes the empty folders
# that git cannot keep.
file(GLOB_RECURSE _files RELATIVE ${SRC} ${SRC}/*)
foreach(_f IN LISTS _files)
  if(NOT EXISTS ${DST}/${_f})
    get_filename_component(_dir ${DST}/${_f} DIRECTORY)
    file(MAKE_DIRECTORY ${_dir})
    file(COPY_FILE ${SRC}/${_f} ${DST}/${_f})
    # The shared-folder list holds passwords.
    if(_f STREQUAL "conf/httpd.addr.conf")
      file(CHMOD ${DST}/${_f} PERMISSIONS OWNER_READ OWNER_WRITE)
    endif()
  endif()
endforeach()
foreach(_d conf htdocs httpd logs no-ip)
  file(MAKE_DIRECTORY ${DST}/${_d})
endforeach()
