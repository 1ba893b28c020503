# What `cmake --install` puts where, and the Debian package CPack makes of
# it. An installed program reads its data from <prefix>/share/ostrel and
# writes into $XDG_CONFIG_HOME/ostrel (see settings/InstallLayout).
include(GNUInstallDirs)

# Installing builds nothing: the package holds what the build made.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

foreach(program ostrel ostrel-sim tamsic ostrel-classic)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

set(ostrel_data ${CMAKE_INSTALL_DATADIR}/ostrel)
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/builtins.qpf DESTINATION ${ostrel_data})
install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/sample DESTINATION ${ostrel_data})
install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/help DESTINATION ${ostrel_data} OPTIONAL)
install(FILES ${CMAKE_BINARY_DIR}/man/ostrel.1 ${CMAKE_BINARY_DIR}/man/ostrel-sim.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/package/ostrel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${PROJECT_SOURCE_DIR}/cmake/package/ostrel.application.service.in
               ${CMAKE_BINARY_DIR}/package/ostrel.application.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/ostrel.application.service
        DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/services)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/package/README.Debian
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ostrel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Ostrel developers <ostrel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "firmware installation tools for cellular modules")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "ostrel downloads firmware into a cellular module over a serial line or an\n RFC 2217 network port; ostrel-sim simulates modules; tamsic tests modems.\n Serial devices belong to the group dialout: see\n /usr/share/doc/ostrel/README.Debian for access rights.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
