# Where every deliverable goes when installed, in one place. Components, one per Debian package:
#   kavrin     the client, kavrin-admin, the desktop entry, the icon, the schema and the sample register
#   ostrel     the task server and its unit
#   libcomm    libcomm.so.1          libmirlak  libMirlak.so.1
#   dev        headers, link names, the CMake package Mirlak, pkg-config files, the port selector (static)
# Included after every folder has joined the build, so that each target is known here.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KAVRIN_SYSTEMD_UNIT_DIR "/lib/systemd/system" CACHE PATH "Where the systemd units are installed")
set(KAVRIN_CONF_DIR "/etc/kavrin" CACHE PATH "Where the default kavrin.conf for new users is installed")
set(KAVRIN_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(KAVRIN_DATA_DIR ${CMAKE_INSTALL_DATADIR}/kavrin)
set(MIRLAK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Mirlak)
set(KAVRIN_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# Shared libraries are not programs: read-only for everyone but root.
set(KAVRIN_LIBRARY_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# Installs <template>, configured when it is installed, as <dir>/<name>: the prefix is only known then
# (cpack installs under /usr whatever the build was configured with). Templates use @KAVRIN_PREFIX@ for the
# prefix and any other variable of this project for the rest.
function(kavrin_install_configured template dir name component)
  cmake_parse_arguments(A "PROGRAM" "" "" ${ARGN})
  set(KAVRIN_PREFIX "@KAVRIN_PREFIX@")
  set(staged ${PROJECT_BINARY_DIR}/install-templates/${component}/${name}.in)
  configure_file(${template} ${staged} @ONLY)
  set(out "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}/${name}")
  set(mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  if(A_PROGRAM)
    list(APPEND mode OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
  endif()
  install(CODE "
    set(KAVRIN_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    message(STATUS \"Installing: ${out}\")
    configure_file(\"${staged}\" \"${out}\" @ONLY)
    file(CHMOD \"${out}\" PERMISSIONS ${mode})"
    COMPONENT ${component})
endfunction()

# The headers a library declares among its sources are its public headers.
function(kavrin_install_headers target subdir)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  list(FILTER sources INCLUDE REGEX "\\.h$")
  list(TRANSFORM sources PREPEND ${dir}/)
  install(FILES ${sources} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${subdir} COMPONENT dev)
  target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/${subdir}>)
endfunction()

# Copyright and changelog of each package, as Debian expects them in /usr/share/doc/<package>.
set(KAVRIN_PACKAGE_MAINTAINER "Kavrin developers <kavrin@example.org>" CACHE STRING "Maintainer of the packages")
string(TIMESTAMP KAVRIN_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${KAVRIN_PACKAGING_DIR}/debian/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
execute_process(COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/packaging/changelog
                OUTPUT_FILE ${PROJECT_BINARY_DIR}/packaging/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
function(kavrin_install_package_docs component package)
  install(FILES ${KAVRIN_PACKAGING_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  # How to set the package up on a machine (the database accounts, the first administrator), where there is such.
  if(EXISTS ${KAVRIN_PACKAGING_DIR}/debian/${package}/README.Debian)
    install(FILES ${KAVRIN_PACKAGING_DIR}/debian/${package}/README.Debian
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  endif()
endfunction()

# --- The libraries, their headers, the CMake package and the pkg-config files --------------------------
set_target_properties(comm PROPERTIES EXPORT_NAME comm)
set_target_properties(Mirlak PROPERTIES EXPORT_NAME Mirlak)
set_target_properties(commwidgets PROPERTIES EXPORT_NAME commwidgets)
add_library(Mirlak::Mirlak ALIAS Mirlak)
add_library(Mirlak::comm ALIAS comm)
add_library(Mirlak::commwidgets ALIAS commwidgets)

foreach(lib comm Mirlak)
  string(TOLOWER ${lib} component)
  install(TARGETS ${lib} EXPORT MirlakTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT lib${component} NAMELINK_COMPONENT dev
                  PERMISSIONS ${KAVRIN_LIBRARY_PERMISSIONS})
  kavrin_install_package_docs(lib${component} lib${component}1)
endforeach()
kavrin_install_headers(comm comm)
kavrin_install_headers(Mirlak mirlak)
kavrin_install_headers(commwidgets commwidgets)
install(TARGETS commwidgets EXPORT MirlakPortSelectorTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)

install(EXPORT MirlakTargets NAMESPACE Mirlak:: DESTINATION ${MIRLAK_CMAKE_DIR} COMPONENT dev)
install(EXPORT MirlakPortSelectorTargets NAMESPACE Mirlak:: DESTINATION ${MIRLAK_CMAKE_DIR} COMPONENT dev)
get_target_property(MIRLAK_VERSION Mirlak VERSION)
configure_package_config_file(${KAVRIN_PACKAGING_DIR}/cmake/MirlakConfig.cmake.in
  ${PROJECT_BINARY_DIR}/packaging/MirlakConfig.cmake INSTALL_DESTINATION ${MIRLAK_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/packaging/MirlakConfigVersion.cmake
  VERSION ${MIRLAK_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/packaging/MirlakConfig.cmake
              ${PROJECT_BINARY_DIR}/packaging/MirlakConfigVersion.cmake
        DESTINATION ${MIRLAK_CMAKE_DIR} COMPONENT dev)

foreach(pc comm mirlak commwidgets)
  kavrin_install_configured(${KAVRIN_PACKAGING_DIR}/pkgconfig/${pc}.pc.in ${KAVRIN_PKGCONFIG_DIR} ${pc}.pc dev)
endforeach()
kavrin_install_package_docs(dev libmirlak-dev)

# --- Kavrin --------------------------------------------------------------------------------------------
foreach(program Kavrin kavrin-admin)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT kavrin)
  endif()
endforeach()
# The menu starts Kavrin in a working folder of the user's own (kavrin.conf, resize.dat, backups).
kavrin_install_configured(${KAVRIN_PACKAGING_DIR}/kavrin/start-kavrin.in ${CMAKE_INSTALL_LIBEXECDIR}/kavrin
                          start-kavrin kavrin PROGRAM)
kavrin_install_configured(${KAVRIN_PACKAGING_DIR}/kavrin/kavrin.desktop.in ${CMAKE_INSTALL_DATADIR}/applications
                          kavrin.desktop kavrin)
install(FILES ${KAVRIN_PACKAGING_DIR}/kavrin/kavrin.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT kavrin)
install(FILES ${KAVRIN_PACKAGING_DIR}/kavrin/kavrin.conf DESTINATION ${KAVRIN_CONF_DIR} COMPONENT kavrin)
install(FILES ${PROJECT_SOURCE_DIR}/sql/schema.sql ${PROJECT_SOURCE_DIR}/sql/sample.sql
        DESTINATION ${KAVRIN_DATA_DIR} COMPONENT kavrin)
kavrin_install_package_docs(kavrin kavrin)

# --- Ostrel --------------------------------------------------------------------------------------------
if(TARGET Ostrel)
  install(TARGETS Ostrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ostrel)
  kavrin_install_package_docs(ostrel ostrel)
  # The unit's Documentation= names it.
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ostrel COMPONENT ostrel)
endif()

# --- systemd units: each goes with the program it starts -------------------------------------------------
foreach(unit ostrel.service:ostrel kavrin-charge.service:kavrin kavrin-charge.timer:kavrin)
  string(REPLACE ":" ";" unit ${unit})
  list(GET unit 0 file)
  list(GET unit 1 component)
  if(EXISTS ${KAVRIN_PACKAGING_DIR}/systemd/${file})
    install(FILES ${KAVRIN_PACKAGING_DIR}/systemd/${file} DESTINATION ${KAVRIN_SYSTEMD_UNIT_DIR} COMPONENT ${component})
  endif()
endforeach()
