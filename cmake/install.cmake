# What `cmake --install` puts where: the program in bin/, its manual page
# in share/man/man1/, the sample directory in share/dialboard/sample/ (for
# --new, and for a new user to copy and try: the editor writes init, so it
# is never run in place) and contrib/ in share/doc/dialboard/examples/.
# Nothing names the prefix: the program finds the sample from its own
# folder (bin/../share/dialboard), so an install at any prefix, given when
# configuring or when installing, or moved or unpacked elsewhere, works.
include(GNUInstallDirs)

configure_file(${CMAKE_SOURCE_DIR}/doc/dialboard.1.in ${CMAKE_BINARY_DIR}/dialboard.1 @ONLY)
install(TARGETS dialboard RUNTIME DESTINATION bin)
install(FILES ${CMAKE_BINARY_DIR}/dialboard.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/sample/ DESTINATION share/dialboard/sample)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/contrib/ DESTINATION share/doc/dialboard/examples)
