# The install, checked from a finished build: `cmake --install` into a
# fresh prefix puts every program that has a man page into bin, its page
# into share/man/man1 and the sample questionnaire into share/pairloom, and
# nothing else; DESTDIR moves the whole tree under it; each installed page
# renders without a warning; the installed programs run.
#
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P check_install.cmake

cmake_minimum_required(VERSION 3.20)

foreach(tool man groff)
  find_program(${tool}_program ${tool})
  if(NOT ${tool}_program)
    message(FATAL_ERROR "${tool} is needed to check the man pages (Debian: man-db, groff-base)")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: status ${status}\n${out}${err}")
  endif()
  set(run_out "${out}" PARENT_SCOPE)
  set(run_err "${err}" PARENT_SCOPE)
endfunction()

function(installed_files root result)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
  list(SORT files)
  set(${result} "${files}" PARENT_SCOPE)
endfunction()

# What the source tree says must be installed: one program per page.
file(GLOB pages RELATIVE ${SOURCE_DIR}/man ${SOURCE_DIR}/man/*.1)
set(expected share/pairloom/sample_questions.txt)
foreach(page ${pages})
  string(REGEX REPLACE "\\.1$" "" program ${page})
  list(APPEND expected bin/${program} share/man/man1/${page})
endforeach()
list(SORT expected)
if(NOT "pairloom.1" IN_LIST pages OR NOT "pairinit.1" IN_LIST pages OR NOT "pairquery.1" IN_LIST pages)
  message(FATAL_ERROR "man pages missing from ${SOURCE_DIR}/man: ${pages}")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
installed_files(${prefix} files)
message(STATUS "installed into ${prefix}:")
foreach(file ${files})
  message(STATUS "  ${file}")
endforeach()
if(NOT files STREQUAL expected)
  message(FATAL_ERROR "installed: ${files}\nexpected: ${expected}")
endif()

# DESTDIR: the same tree under the staging folder, nothing in the prefix.
set(ENV{DESTDIR} ${WORK_DIR}/stage)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /opt/pairloom)
unset(ENV{DESTDIR})
installed_files(${WORK_DIR}/stage/opt/pairloom staged)
if(NOT staged STREQUAL expected)
  message(FATAL_ERROR "staged under DESTDIR: ${staged}\nexpected: ${expected}")
endif()

# Each page renders, without a warning from man or from groff.
set(ENV{MANWIDTH} 80)
foreach(page ${pages})
  set(installed ${prefix}/share/man/man1/${page})
  run(${man_program} --warnings -l ${installed})
  if(NOT run_err STREQUAL "" OR NOT run_out MATCHES "NAME" OR NOT run_out MATCHES "SYNOPSIS")
    message(FATAL_ERROR "man -l ${page}:\n${run_err}${run_out}")
  endif()
  # Every page shows examples and points to the sysop's tool and the
  # network program (each but its own page).
  if(NOT run_out MATCHES "\nEXAMPLES\n")
    message(FATAL_ERROR "man -l ${page}: no EXAMPLES section")
  endif()
  string(REGEX REPLACE ".*\nSEE ALSO\n" "" see_also "${run_out}")
  string(REGEX REPLACE "\.1$" "" self ${page})
  foreach(other pairadmin pairnet)
    if(NOT other STREQUAL self AND NOT see_also MATCHES "${other}\\(1\\)")
      message(FATAL_ERROR "man -l ${page}: SEE ALSO lacks ${other}(1):\n${see_also}")
    endif()
  endforeach()
  run(${groff_program} -man -ww -z ${installed})
  if(NOT run_err STREQUAL "")
    message(FATAL_ERROR "groff ${page}:\n${run_err}")
  endif()
  message(STATUS "${page} renders without warnings")
endforeach()

# The installed programs run from the prefix.
# (execute_process hands CR LF on as LF.)
run(${prefix}/bin/pairloom)
if(NOT run_out STREQUAL "Parameter file not found.\n")
  message(FATAL_ERROR "installed pairloom wrote: ${run_out}")
endif()
run(${prefix}/bin/pairloom --version)
if(NOT run_out STREQUAL "pairloom 1.50\n")
  message(FATAL_ERROR "installed pairloom --version wrote: ${run_out}")
endif()
run(${prefix}/bin/pairloom --help)
if(NOT run_out MATCHES "^usage: pairloom DROPFILE\n")
  message(FATAL_ERROR "installed pairloom --help wrote: ${run_out}")
endif()
file(MAKE_DIRECTORY ${WORK_DIR}/board)
execute_process(COMMAND ${prefix}/bin/pairinit WORKING_DIRECTORY ${WORK_DIR}/board
                RESULT_VARIABLE status OUTPUT_QUIET)
run(${prefix}/bin/pairquery compile ${prefix}/share/pairloom/sample_questions.txt
    ${WORK_DIR}/board/query.dat)
file(SIZE ${WORK_DIR}/board/people.dat members)
file(SIZE ${WORK_DIR}/board/query.dat questions)
if(NOT status EQUAL 0 OR NOT members EQUAL 321 OR NOT questions EQUAL 19440)
  message(FATAL_ERROR "installed pairinit: ${status}, people.dat ${members} bytes, "
                      "query.dat ${questions} bytes")
endif()
run(${prefix}/bin/pairadmin -C ${WORK_DIR}/board check)
if(NOT run_out STREQUAL "No faults found.\n")
  message(FATAL_ERROR "installed pairadmin check wrote: ${run_out}${run_err}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
