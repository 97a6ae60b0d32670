# The Debian package (make package): the console, the simulated device (and
# talveno-cli where it is built), a desktop entry with its icon and the sample
# voice messages. The installed console finds the samples in
# share/talveno/WAV and gives each user a WAV folder of their own.
include(GNUInstallDirs)

install(TARGETS talveno RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET talveno-devsim)
    install(TARGETS talveno-devsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET talveno-cli)
    install(TARGETS talveno-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/WAV/ DESTINATION ${CMAKE_INSTALL_DATADIR}/talveno/WAV
        FILES_MATCHING PATTERN "*.wav")
# The README and licence where Debian keeps a package's documents
# (/usr/share/doc/talveno); the About window names the README there.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/talveno.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/talveno.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talveno)
set(CPACK_PACKAGE_VENDOR "TALVENO")
set(CPACK_PACKAGE_CONTACT "TALVENO developers <talveno@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Service and configuration console of a voice annunciator")
set(CPACK_PACKAGE_DESCRIPTION
    "Watches the annunciator's inputs live, loads its voice messages and reads and writes its\n configuration over a serial line. talveno-devsim simulates the device.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY talveno)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The libraries from what the programs link (dpkg-shlibdeps); Qt's
# translations are loaded at run time, so they are named, and so is Qt
# Multimedia, whose sound output the console's play buttons load as plugins.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, libqt6multimedia6")
set(CPACK_STRIP_FILES ON)
include(CPack)
