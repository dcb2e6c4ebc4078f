# Installs the build into a temporary prefix, checks the installed headers
# (check_headers.py), builds a small consumer project against the installed
# package (a translation unit per header, the example of vestra/vestra.hpp,
# the address of every function declared) and runs it: on the mining sample
# it must print what vestra-verify prints there and write a valid JSON
# document; with a catalogue that cannot be loaded, what vestra-verify prints
# in a folder without one.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DCXX=... -DPYTHON=... -P run_consumer.cmake
foreach(_v BUILD_DIR SOURCE_DIR WORK_DIR CXX PYTHON)
  if(NOT DEFINED ${_v})
    message(FATAL_ERROR "run_consumer.cmake needs -D${_v}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component dev)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component tools)
run(${PYTHON} ${SOURCE_DIR}/tests/install/check_headers.py ${prefix}/include
    ${SOURCE_DIR}/tests/install/consumer/addresses.cpp)
message(STATUS "${last_output}")
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/consumer -B ${WORK_DIR}/consumer
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
set(consumer ${WORK_DIR}/consumer/consumer)
run(${consumer} --addresses)

run(${prefix}/bin/vestra-sample --scenario mining --out ${WORK_DIR}/sample)
execute_process(COMMAND ${prefix}/bin/vestra-verify WORKING_DIRECTORY ${WORK_DIR}/sample
                OUTPUT_VARIABLE verifier RESULT_VARIABLE verifier_rc)
execute_process(COMMAND ${consumer} ${WORK_DIR}/sample/VESTRA_Asteroids_Data.txt ${WORK_DIR}/sample/Result.txt
                        ${WORK_DIR}/report.json
                OUTPUT_VARIABLE printed RESULT_VARIABLE consumer_rc ERROR_VARIABLE consumer_err)
if(NOT verifier_rc EQUAL 0 OR NOT consumer_rc EQUAL 0)
  message(FATAL_ERROR "the sample did not verify: ${verifier_rc} ${consumer_rc}\n"
                      "${verifier}\n${printed}${consumer_err}")
endif()
string(FIND "${printed}" "${verifier}" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "the consumer printed\n${printed}\nwhere vestra-verify printed\n${verifier}")
endif()
file(READ ${WORK_DIR}/report.json json)
string(JSON valid GET "${json}" valid)
string(JSON checks LENGTH "${json}" checks)
if(NOT valid STREQUAL "ON" OR checks EQUAL 0)
  message(FATAL_ERROR "the consumer's JSON document is not that of a valid solution with its checks:\n${json}")
endif()
message(STATUS "the installed package verifies the sample:\n${printed}")

# A catalogue that cannot be loaded: vestra-verify's message and the status
# the consumer gives it.
file(MAKE_DIRECTORY ${WORK_DIR}/empty)
execute_process(COMMAND ${prefix}/bin/vestra-verify WORKING_DIRECTORY ${WORK_DIR}/empty OUTPUT_VARIABLE verifier)
execute_process(COMMAND ${consumer} ${WORK_DIR}/empty/VESTRA_Asteroids_Data.txt ${WORK_DIR}/sample/Result.txt
                        ${WORK_DIR}/unused.json
                OUTPUT_VARIABLE printed RESULT_VARIABLE consumer_rc ERROR_QUIET)
if(NOT consumer_rc EQUAL 3 OR NOT printed STREQUAL verifier)
  message(FATAL_ERROR "without a catalogue the consumer printed (status ${consumer_rc})\n${printed}\n"
                      "where vestra-verify printed\n${verifier}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
