# What `cmake --install` puts where, and the Debian package CPack makes of
# it. An installed program reads its data from <prefix>/share/ostrel and
# writes into $XDG_CONFIG_HOME/ostrel (see settings/InstallLayout).
include(GNUInstallDirs)

# Installing builds nothing: the package holds what the build made.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

foreach(program ostrel ostrel-sim tamsic ostrel-classic)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

set(package_source ${PROJECT_SOURCE_DIR}/cmake/package)
set(package_build ${CMAKE_BINARY_DIR}/deb)
set(ostrel_data ${CMAKE_INSTALL_DATADIR}/ostrel)
set(bin_dir ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
install(FILES ${bin_dir}/builtins.qpf DESTINATION ${ostrel_data})
install(DIRECTORY ${bin_dir}/sample ${bin_dir}/help DESTINATION ${ostrel_data})
# ostrel-classic's RAM programs, splash and help pages, apart from ostrel's.
install(FILES ${bin_dir}/classic/dwlcpu1.bin ${bin_dir}/classic/dwlcpu2.bin ${bin_dir}/classic/dwlcpu3.bin
        ${bin_dir}/classic/Splash.bmp DESTINATION ${ostrel_data}/classic)
install(DIRECTORY ${bin_dir}/classic/help DESTINATION ${ostrel_data}/classic)

# Debian keeps manual pages and the change log compressed, without a time
# stamp so that the package is the same on every build.
set(compressed "")
foreach(page ostrel ostrel-sim ostrel-classic tamsic)
  list(APPEND compressed ${CMAKE_BINARY_DIR}/man/${page}.1)
endforeach()
list(APPEND compressed ${package_source}/changelog)
set(compressed_outputs "")
foreach(file ${compressed})
  get_filename_component(name ${file} NAME)
  set(output ${package_build}/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${package_build}
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${package_build}/${name}
    COMMAND gzip -9nf ${package_build}/${name}
    DEPENDS ${file}
    COMMENT "Compressing ${name}")
  list(APPEND compressed_outputs ${output})
endforeach()
add_custom_target(package_compressed ALL DEPENDS ${compressed_outputs})
add_dependencies(package_compressed ostrel_man_page ostrel_sim_man_page classic_man_page tamsic_man_page)
foreach(page ostrel ostrel-sim ostrel-classic tamsic)
  install(FILES ${package_build}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

install(FILES ${package_source}/ostrel.desktop ${package_source}/ostrel-classic.desktop
        ${package_source}/tamsic.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${package_source}/ostrel.svg ${package_source}/tamsic.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${package_source}/ostrel.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

# The bus starts the program where this installation puts it: the path is
# made when installing, so that the package (prefix /usr) and a
# `cmake --install --prefix DIR` each name their own.
set(service_template ${package_source}/ostrel.application.service.in)
set(service_dir ${CMAKE_INSTALL_DATADIR}/dbus-1/services)
install(CODE "
  set(OSTREL_INSTALLED_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/ostrel\")
  configure_file(\"${service_template}\" \"${package_build}/ostrel.application.service\" @ONLY)
")
install(FILES ${package_build}/ostrel.application.service DESTINATION ${service_dir})

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/ostrel)
install(FILES ${package_source}/README.Debian ${package_source}/copyright ${package_build}/changelog.gz
        DESTINATION ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Ostrel developers <developers@ostrel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "firmware installation tools for cellular modules")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "ostrel downloads firmware into a cellular module over a serial line or an\nRFC 2217 network port; ostrel-classic does the same for the older modules;\nostrel-sim simulates modules; tamsic tests modems.\nSerial devices belong to the group dialout: see\n/usr/share/doc/ostrel/README.Debian for access rights.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# tamsic's dialog has Chinese captions.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-zenhei")
# The binaries go without their debugging symbols.
set(CPACK_STRIP_FILES ON)
include(CPack)
