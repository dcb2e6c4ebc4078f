# Debian packages with CPack (cpack -G DEB in the build folder), one per
# install component:
#   vestra          the executables, their manual pages, the documentation (and,
#                   when vestra-serve is built, its systemd unit)
#   vestra-dev      the library, its headers and the CMake package
#   python3-vestra  the Python module (when it is built)
# Each package carries its copyright and changelog under share/doc/<package>.
set(VESTRA_PACKAGE_tools vestra)
set(VESTRA_PACKAGE_dev vestra-dev)
set(VESTRA_PACKAGE_python python3-vestra)
set(_components tools dev)
if(TARGET _vestra)
  list(APPEND _components python)
endif()

foreach(_component IN LISTS _components)
  set(PACKAGE ${VESTRA_PACKAGE_${_component}})
  set(VERSION ${PROJECT_VERSION})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/${PACKAGE}/changelog @ONLY)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/${PACKAGE}/changelog.gz
    COMMAND gzip -9nkf ${PROJECT_BINARY_DIR}/packaging/${PACKAGE}/changelog
    DEPENDS ${PROJECT_BINARY_DIR}/packaging/${PACKAGE}/changelog)
  list(APPEND _changelogs ${PROJECT_BINARY_DIR}/packaging/${PACKAGE}/changelog.gz)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/${PACKAGE}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${PACKAGE} COMPONENT ${_component})
endforeach()
add_custom_target(vestra_changelogs ALL DEPENDS ${_changelogs})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vestra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The vestra developers")
set(CPACK_PACKAGE_CONTACT "vestra developers <vestra-developers@users.noreply.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${_components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME vestra)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME vestra-dev)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-vestra)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION science)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "nlohmann-json3-dev")
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3, python3-numpy")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "verifier of solution files of an asteroid-mining mission design problem
vestra-verify checks a solution file of the low-thrust asteroid-mining
mission design problem against every rule (file structure, every event
against the ephemerides, the mining rules, a re-integration of every arc)
and prints its first violation, or the score. vestra-report lists every
violation with its margin, hints on common mistakes, the score in detail
and a JSON document for scripts; vestra-sample writes samples to try them;
vestra-serve runs a competition: it stores, verifies and ranks the teams'
uploads and serves a leaderboard.")
set(CPACK_COMPONENT_DEV_DESCRIPTION "verification library of vestra: headers and CMake package
The library behind vestra-verify: load a catalogue and a solution file,
verify in first-failure or every-violation mode, and read every check with
what it measured. find_package(vestra CONFIG) gives the target vestra::vestra.")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION "Python module of the vestra verifier
import vestra: load the catalogue once, verify solution files in-process,
read verdicts, findings, margins and the re-integrated trajectories as
Python objects and NumPy arrays.")
include(CPack)
