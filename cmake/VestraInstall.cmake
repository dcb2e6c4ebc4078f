# What `cmake --install` puts where (GNU directories), by component:
#   tools   vestra-verify, vestra-report, vestra-sample, vestra-serve (and its
#           systemd unit), their manual pages, the user documentation and the
#           JSON schema
#   dev     the library (vestra::vestra), its headers under include/vestra
#           (included as <vestra/vestra.hpp>) and the CMake package
#           (find_package(vestra CONFIG))
#   python  the Python module (python/CMakeLists.txt installs it)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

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
# The curated headers of include/vestra (included as <vestra/...>), the
# generated version, and the message table a Finding names its message by,
# as vestra/detail/messages.hpp. They include one another and the standard
# library only (tests/install checks it on what was installed).
set(_library_targets vestra_report vestra_core vestra_input vestra_checks vestra_trajectory vestra_model
                     vestra_astro vestra_numeric vestra_parallel vestra_version)
file(GLOB _public_headers ${PROJECT_SOURCE_DIR}/include/vestra/*.hpp)
set(VESTRA_EXPORT_JSON 0)
if(TARGET vestra_api)
  # vestra/json.hpp: the JSON document, with nlohmann-json.
  list(PREPEND _library_targets vestra_api vestra_report_json)
  set(VESTRA_EXPORT_JSON 1)
else()
  list(FILTER _public_headers EXCLUDE REGEX "/json\\.hpp$")
endif()
install(FILES ${_public_headers} ${PROJECT_BINARY_DIR}/generated/vestra/version.hpp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vestra COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/src/model/messages.hpp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vestra/detail COMPONENT dev)

add_library(vestra INTERFACE)
add_library(vestra::vestra ALIAS vestra)
target_link_libraries(vestra INTERFACE ${_library_targets})
target_include_directories(vestra INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
  $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/generated> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS vestra ${_library_targets} EXPORT vestraTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT vestraTargets NAMESPACE vestra:: DESTINATION ${VESTRA_INSTALL_CMAKEDIR} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/vestraConfig.cmake.in
  ${PROJECT_BINARY_DIR}/vestraConfig.cmake INSTALL_DESTINATION ${VESTRA_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vestraConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vestraConfig.cmake ${PROJECT_BINARY_DIR}/vestraConfigVersion.cmake
        DESTINATION ${VESTRA_INSTALL_CMAKEDIR} COMPONENT dev)
