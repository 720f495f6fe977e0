# What `cmake --install` puts where: the program in bin/, its manual page
# in share/man/man1/, and the sample directory in share/dialboard/sample/
# for a new user to copy and try (the editor writes init, so it is never
# run in place).
# The manual page is made from doc/dialboard.1.in with the configured
# prefix, so that it names the sample where this install puts it.
include(GNUInstallDirs)

configure_file(${CMAKE_SOURCE_DIR}/doc/dialboard.1.in ${CMAKE_BINARY_DIR}/dialboard.1 @ONLY)
install(TARGETS dialboard RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/dialboard.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/sample/ DESTINATION ${CMAKE_INSTALL_DATADIR}/dialboard/sample)
