# Writes the revision header from git describe of the sources, at every build:
# the file is rewritten only when the revision changed, so nothing rebuilds
# otherwise. Outside a checkout (or without git) the revision is "unknown".
# -DSOURCE_DIR=... -DOUT=... -DTEMPLATE=...
set(VESTRA_SOURCE_REVISION "unknown")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --always --dirty --tags
                  WORKING_DIRECTORY ${SOURCE_DIR}
                  OUTPUT_VARIABLE _revision OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE _status ERROR_QUIET)
  if(_status EQUAL 0 AND _revision MATCHES "^[A-Za-z0-9._+-]+$")
    set(VESTRA_SOURCE_REVISION "${_revision}")
  endif()
endif()
configure_file(${TEMPLATE} ${OUT} @ONLY)
