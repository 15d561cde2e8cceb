# `make package`: a .deb with the services an operator runs (tanks-server, tanksctl), the
# libraries they load, the game's assets (the configuration and the tank templates the
# services read) and the systemd unit with the account it runs as.
include(GNUInstallDirs)

set(TANKS_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/tanks)
set(server_libraries tanks_rooms tanks_nodes tanks_accounts tanks_protocol tanks_tickets tanks_metrics)

# Installed programs find their private libraries next to them, not on the system path.
foreach(target tanks-server tanksctl)
  if(TARGET ${target})
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/../${TANKS_PRIVATE_LIBDIR}")
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  endif()
endforeach()
foreach(target ${server_libraries})
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${target} LIBRARY DESTINATION ${TANKS_PRIVATE_LIBDIR} NAMELINK_SKIP COMPONENT server)
endforeach()

install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tanks/assets COMPONENT server)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/systemd/tanks-server.service
        DESTINATION lib/systemd/system COMPONENT server)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/systemd/tanks.sysusers
        DESTINATION lib/sysusers.d RENAME tanks.conf COMPONENT server)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/tanks-server.default
        DESTINATION /etc/default RENAME tanks-server COMPONENT server)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tanks-server)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tank battle developers <dev@tanks.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Room relay and accounts service of the tank battle game")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/packaging/debian/postinst
    ${CMAKE_SOURCE_DIR}/packaging/debian/prerm
    ${CMAKE_SOURCE_DIR}/packaging/debian/postrm
    ${CMAKE_SOURCE_DIR}/packaging/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The package holds the operator's programs only, not the game client or the test programs.
set(CPACK_COMPONENTS_ALL server)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};server;/")
include(CPack)

if(TARGET tanks-server)
  add_test(NAME ServerPackage.InstallsAndItsUnitVerifies
           COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-package.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(ServerPackage.InstallsAndItsUnitVerifies PROPERTIES SKIP_RETURN_CODE 77 LABELS nosanitize TIMEOUT 300)
endif()

if(TARGET tanks-server)
  # tanks-server --check reads what a start would and says what is wrong.
  add_test(NAME TanksServer.CheckPassesTheShippedConfiguration
           COMMAND tanks-server --check --db ${CMAKE_BINARY_DIR}/check-accounts.db)
  add_test(NAME TanksServer.CheckRefusesAMissingConfiguration
           COMMAND tanks-server --check --config ${CMAKE_BINARY_DIR}/no-such-config.json)
  set_tests_properties(TanksServer.CheckRefusesAMissingConfiguration PROPERTIES WILL_FAIL TRUE)
  set_tests_properties(TanksServer.CheckPassesTheShippedConfiguration TanksServer.CheckRefusesAMissingConfiguration
                       PROPERTIES LABELS nosanitize TIMEOUT 30)
endif()
