# Installs the build into a temporary prefix, builds a small consumer project
# against the installed package, and runs it on the mining sample: it must
# print what vestra-verify prints there.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DCXX=... -P run_consumer.cmake
foreach(_v BUILD_DIR SOURCE_DIR WORK_DIR CXX)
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
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix --component dev)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix --component tools)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/consumer -B ${WORK_DIR}/consumer
    -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
run(${WORK_DIR}/prefix/bin/vestra-sample --scenario mining --out ${WORK_DIR}/sample)
execute_process(COMMAND ${WORK_DIR}/prefix/bin/vestra-verify WORKING_DIRECTORY ${WORK_DIR}/sample
                OUTPUT_VARIABLE verifier RESULT_VARIABLE verifier_rc)
execute_process(COMMAND ${WORK_DIR}/consumer/consumer ${WORK_DIR}/sample/VESTRA_Asteroids_Data.txt
                        ${WORK_DIR}/sample/Result.txt
                OUTPUT_VARIABLE consumer RESULT_VARIABLE consumer_rc)
if(NOT verifier_rc EQUAL 0 OR NOT consumer_rc EQUAL 0)
  message(FATAL_ERROR "the sample did not verify: ${verifier_rc} ${consumer_rc}\n${verifier}\n${consumer}")
endif()
string(FIND "${consumer}" "${verifier}" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "the consumer printed\n${consumer}\nwhere vestra-verify printed\n${verifier}")
endif()
message(STATUS "the installed package verifies the sample:\n${consumer}")
file(REMOVE_RECURSE ${WORK_DIR})
