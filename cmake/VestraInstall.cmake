# What `cmake --install` puts where (GNU directories), by component:
#   tools   vestra-verify, vestra-report, vestra-sample, vestra-serve (and its
#           systemd unit), their manual pages, the user documentation and the
#           JSON schema
#   dev     the library (vestra::vestra), its headers under include/vestra and
#           the CMake package (find_package(vestra CONFIG))
#   python  the Python module (python/CMakeLists.txt installs it)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VESTRA_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/vestra)
set(VESTRA_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/vestra)

# ---- the executables and their pages ----
foreach(_exe vestra-verify vestra-report vestra-sample vestra-serve)
  if(TARGET ${_exe})
    install(TARGETS ${_exe} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
    set(_page ${PROJECT_SOURCE_DIR}/docs/man/${_exe}.1)
    if(EXISTS ${_page})
      set(VERSION ${PROJECT_VERSION})
      configure_file(${_page} ${PROJECT_BINARY_DIR}/man/${_exe}.1 @ONLY)
      # Installed compressed, as manual pages are.
      add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/${_exe}.1.gz
        COMMAND gzip -9nkf ${PROJECT_BINARY_DIR}/man/${_exe}.1
        DEPENDS ${PROJECT_BINARY_DIR}/man/${_exe}.1)
      list(APPEND _pages ${PROJECT_BINARY_DIR}/man/${_exe}.1.gz)
      install(FILES ${PROJECT_BINARY_DIR}/man/${_exe}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
    endif()
  endif()
endforeach()
add_custom_target(vestra_manual_pages ALL DEPENDS ${_pages})
if(TARGET vestra-serve)
  install(FILES ${PROJECT_SOURCE_DIR}/share/systemd/vestra-serve.service DESTINATION lib/systemd/system
          COMPONENT tools)
endif()
file(GLOB _docs ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.json)
install(FILES ${_docs} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vestra COMPONENT tools)
install(FILES ${PROJECT_SOURCE_DIR}/docs/report.schema.json DESTINATION ${CMAKE_INSTALL_DATADIR}/vestra
        COMPONENT tools OPTIONAL)

# ---- the library ----
# The headers a C++ user needs: those vestra/vestra.hpp includes, and what they
# include in turn, under include/vestra with the layout of src/.
function(vestra_header_closure out)
  set(_todo ${ARGN})
  set(_seen)
  while(_todo)
    list(POP_FRONT _todo _h)
    if(_h IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_h})
    file(STRINGS ${PROJECT_SOURCE_DIR}/src/${_h} _lines REGEX "^#include \"")
    foreach(_line IN LISTS _lines)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" _inc "${_line}")
      if(EXISTS ${PROJECT_SOURCE_DIR}/src/${_inc})
        list(APPEND _todo ${_inc})
      endif()
    endforeach()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

set(_public_roots core/verify.hpp report/message_text.hpp trajectory/paths.hpp)
set(_library_targets vestra_report vestra_core vestra_input vestra_checks vestra_trajectory vestra_model
                     vestra_astro vestra_numeric vestra_parallel vestra_version)
set(VESTRA_EXPORT_JSON 0)
if(TARGET vestra_report_json)
  list(APPEND _public_roots report/document.hpp report/json_report.hpp)
  list(PREPEND _library_targets vestra_report_json)
  set(VESTRA_EXPORT_JSON 1)
endif()
vestra_header_closure(_public_headers ${_public_roots})
foreach(_h IN LISTS _public_headers)
  get_filename_component(_dir ${_h} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/src/${_h} DESTINATION ${VESTRA_INSTALL_INCLUDEDIR}/${_dir} COMPONENT dev)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/include/vestra/vestra.hpp ${PROJECT_BINARY_DIR}/generated/vestra/version.hpp
        DESTINATION ${VESTRA_INSTALL_INCLUDEDIR}/vestra COMPONENT dev)

add_library(vestra INTERFACE)
add_library(vestra::vestra ALIAS vestra)
target_link_libraries(vestra INTERFACE ${_library_targets})
target_include_directories(vestra INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
  $<INSTALL_INTERFACE:${VESTRA_INSTALL_INCLUDEDIR}>)
foreach(_t IN LISTS _library_targets)
  # The installed headers include one another as "core/verify.hpp".
  target_include_directories(${_t} INTERFACE $<INSTALL_INTERFACE:${VESTRA_INSTALL_INCLUDEDIR}>)
endforeach()
install(TARGETS vestra ${_library_targets} EXPORT vestraTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        INCLUDES DESTINATION ${VESTRA_INSTALL_INCLUDEDIR})
install(EXPORT vestraTargets NAMESPACE vestra:: DESTINATION ${VESTRA_INSTALL_CMAKEDIR} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/vestraConfig.cmake.in
  ${PROJECT_BINARY_DIR}/vestraConfig.cmake INSTALL_DESTINATION ${VESTRA_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vestraConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vestraConfig.cmake ${PROJECT_BINARY_DIR}/vestraConfigVersion.cmake
        DESTINATION ${VESTRA_INSTALL_CMAKEDIR} COMPONENT dev)
