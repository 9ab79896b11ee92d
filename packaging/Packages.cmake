# Debian packages built by CPack from the install rules (cmake/Install.cmake), one per component:
#   kavrin, ostrel, libcomm1, libmirlak1, libmirlak-dev.   Build them with scripts/package.
set(kavrin_debian_dir ${CMAKE_CURRENT_LIST_DIR}/debian)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL kavrin ostrel libcomm libmirlak dev)
# Files under /etc and /lib/systemd go there, not under the prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KAVRIN_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KAVRIN_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SOURCE kavrin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Ostrel and Mirlak need libraries of this very build; dpkg-shlibdeps finds them here and the packages'
# dependencies on each other are named below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/comm ${PROJECT_BINARY_DIR}/devproto)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(kavrin_same_version "(= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_KAVRIN_PACKAGE_NAME kavrin)
set(CPACK_DEBIAN_KAVRIN_PACKAGE_SECTION misc)
# Kavrin loads Qt's MySQL driver and a platform plug-in at run time; the backup starts mysqldump.
set(CPACK_DEBIAN_KAVRIN_PACKAGE_DEPENDS "libqt6sql6-mysql, qt6-qpa-plugins")
set(CPACK_DEBIAN_KAVRIN_PACKAGE_RECOMMENDS "mariadb-client")
set(CPACK_DEBIAN_KAVRIN_PACKAGE_SUGGESTS "mariadb-server, rar")
set(CPACK_DEBIAN_KAVRIN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/packaging/kavrin/conffiles)
set(CPACK_DEBIAN_KAVRIN_DESCRIPTION "subscriber register and billing of a cable TV network
Kavrin is the operator's desktop client of a small cable TV network whose
channels are scrambled by a DVB head-end: the subscriber register, channel
rights and packages, billing, payments, reports, imports, exports and backup,
over a MariaDB database.

kavrin-admin runs the charge, the imports, the backup and the reload from the
command line or from the scheduler.")

set(CPACK_DEBIAN_OSTREL_PACKAGE_NAME ostrel)
set(CPACK_DEBIAN_OSTREL_PACKAGE_SECTION net)
# Ostrel reaches the database through unixODBC with the MariaDB driver, loaded at run time; the package
# defines the data source with odbcinst and creates its system user with adduser.
set(CPACK_DEBIAN_OSTREL_PACKAGE_DEPENDS
    "libmirlak1 ${kavrin_same_version}, libcomm1 ${kavrin_same_version}, odbc-mariadb, odbcinst, adduser")
set(CPACK_DEBIAN_OSTREL_PACKAGE_RECOMMENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_OSTREL_PACKAGE_CONTROL_EXTRA
    ${kavrin_debian_dir}/ostrel/postinst ${kavrin_debian_dir}/ostrel/prerm ${kavrin_debian_dir}/ostrel/postrm)
set(CPACK_DEBIAN_OSTREL_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_OSTREL_DESCRIPTION "task server carrying a cable TV register's changes to the head-end
Ostrel takes the tasks the Kavrin client queues in the database, one at a time
in their order, and writes each into the DVB head-end over a serial line, or
into files for a separate sender program. It runs as a dialog with a tray
icon, or as a system service (ostrel.service, disabled until configured).")

# The libraries' packages tell the dynamic linker through a trigger rather than by calling ldconfig.
foreach(lib LIBCOMM LIBMIRLAK)
  set(CPACK_DEBIAN_${lib}_PACKAGE_CONTROL_EXTRA
      ${kavrin_debian_dir}/library/triggers ${kavrin_debian_dir}/library/postinst ${kavrin_debian_dir}/library/postrm)
  set(CPACK_DEBIAN_${lib}_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endforeach()

set(CPACK_DEBIAN_LIBCOMM_PACKAGE_NAME libcomm1)
set(CPACK_DEBIAN_LIBCOMM_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBCOMM_DESCRIPTION "serial port library of the Kavrin system
libcomm is a serial port with running check sums for both directions, short
time-outs and DTR/RTS control, and a millisecond timer. It needs no Qt.")

set(CPACK_DEBIAN_LIBMIRLAK_PACKAGE_NAME libmirlak1)
set(CPACK_DEBIAN_LIBMIRLAK_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBMIRLAK_PACKAGE_DEPENDS "libcomm1 ${kavrin_same_version}")
set(CPACK_DEBIAN_LIBMIRLAK_DESCRIPTION "device protocol library of a DVB head-end
libMirlak frames requests and replies on the head-end's serial line, queries
devices (information, state, address change, relaying) and carries out the
programming protocol that rewrites a device's flash and EEPROM.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libmirlak-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libmirlak1 ${kavrin_same_version}, libcomm1 ${kavrin_same_version}")
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "qt6-base-dev")
set(CPACK_DEBIAN_DEV_DESCRIPTION "development files of the Mirlak device protocol and comm serial libraries
Headers, link names, the CMake package (find_package(Mirlak) gives
Mirlak::Mirlak) and pkg-config files (mirlak, comm) for programs that talk to
a DVB head-end; neither needs Qt. The port selector widget comes as a static
library for Qt programs (find_package(Mirlak COMPONENTS PortSelector),
pkg-config commwidgets).")

# Files under /etc are the administrator's: an upgrade keeps their changes.
file(WRITE ${PROJECT_BINARY_DIR}/packaging/kavrin/conffiles "${KAVRIN_CONF_DIR}/kavrin.conf\n")
include(CPack)
