# One INTERFACE target carries the build flags; every library and executable links it.
# The verifier's results are fixed to rounding by the written order of operations:
# no contraction into FMA, no fast-math, no host-specific instruction sets (the
# one file built for AVX, src/trajectory/lane_kernel_avx.cpp, is chosen at run
# time on processors that have it and gives the portable kernel's bits).
add_library(vestra_flags INTERFACE)
target_compile_options(vestra_flags INTERFACE
  -ffp-contract=off -fno-fast-math -fno-finite-math-only
  -Wall -Wextra -Wpedantic)
target_include_directories(vestra_flags INTERFACE
  ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
# The message table is installed as vestra/detail/messages.hpp (VestraInstall.cmake);
# in the build that name leads to the table itself.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/vestra/detail/messages.hpp
     CONTENT "#pragma once\n#include \"model/messages.hpp\"\n")
if(VESTRA_WERROR)
  target_compile_options(vestra_flags INTERFACE -Werror)
endif()
if(VESTRA_SANITIZE)
  target_compile_options(vestra_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(vestra_flags INTERFACE -fsanitize=address,undefined)
endif()

# Adds a static library for one subsystem from every .cpp file in its folder.
function(vestra_subsystem_library name)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER _sources EXCLUDE REGEX "/main\\.cpp$")
  if(_sources)
    add_library(${name} STATIC ${_sources})
    # The build's flags and include folder are the build's own: an installed
    # library finds its headers under include/vestra (see VestraInstall.cmake).
    target_link_libraries(${name} PUBLIC $<BUILD_INTERFACE:vestra_flags> ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE $<BUILD_INTERFACE:vestra_flags> ${ARGN})
  endif()
endfunction()

# The fuzz build instruments every library for coverage; the targets add the driver.
if(VESTRA_FUZZ)
  target_compile_options(vestra_flags INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(vestra_flags INTERFACE -fsanitize=address,undefined)
endif()
