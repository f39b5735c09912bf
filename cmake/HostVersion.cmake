# Writes the host's version header from `git describe`, at build time, so that a new commit
# shows in --version and the About box without configuring anew. The file is rewritten only
# when the version changed, so an unchanged version rebuilds nothing.
# In: SOURCE_DIR (the repository), OUTPUT (the header).
execute_process(
  COMMAND git describe --tags --always --dirty
  WORKING_DIRECTORY ${SOURCE_DIR}
  OUTPUT_VARIABLE version
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE failed
  ERROR_QUIET)
if(failed OR version STREQUAL "")
  set(version "unknown")
endif()
set(content "// Made by cmake/HostVersion.cmake from git describe.\n#pragma once\n#define ZABRIN_HOST_VERSION \"${version}\"\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL content)
  file(WRITE ${OUTPUT} "${content}")
endif()
