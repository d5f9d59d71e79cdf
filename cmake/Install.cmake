# Install rules and the Debian package. `cmake --install` lays the program
# out as the package does: the host in bin, its own shared libraries (the
# package the host loads, the signing library of route B) in a private
# library folder that the host finds from its own location, the README in
# the documentation folder. `cpack -G DEB` (or the `package` target) builds
# the .deb, its library dependencies computed by dpkg-shlibdeps.
include(GNUInstallDirs)

install(TARGETS menufiscal RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT menufiscal)
install(TARGETS Pkg_kal00700 sign_bema
  LIBRARY DESTINATION ${MENUFISCAL_PRIVATE_LIBDIR} COMPONENT menufiscal)
# The generator program of the Sintegra and SPED files is an executable of
# its own, installed beside the host.
if(TARGET TvlTab)
  install(TARGETS TvlTab RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT menufiscal)
endif()
set(_mf_doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/menufiscal)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${_mf_doc} COMPONENT menufiscal)
install(FILES ${PROJECT_SOURCE_DIR}/tools/demo/README.md DESTINATION ${_mf_doc} RENAME demo.md COMPONENT menufiscal)
install(FILES ${PROJECT_SOURCE_DIR}/tools/schema/README.md DESTINATION ${_mf_doc} RENAME store.md COMPONENT menufiscal)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME menufiscal)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Menu Fiscal maintainers <menufiscal@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fiscal module of a point-of-sale program (PAF-ECF and PAF-NFC-e)")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Fiscal printer readings, the signed legal files of the PAF-ECF and PAF-NFC-e\n"
  "rules, printed reports and the checks of XML documents, from a touch window\n"
  "and from the command line, on the store database and the station files.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The shared libraries the programs link (SOCI and its backends, libpq, SQLite,
# OpenSSL, Qt ...) become Depends; the Qt platform plugins the window opens
# with are loaded at run time, so they are named here; the ODBC drivers of the
# stores reached through ODBC are the integrator's choice.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tdsodbc, odbc-postgresql, libsqliteodbc")
set(CPACK_STRIP_FILES ON)
include(CPack)
