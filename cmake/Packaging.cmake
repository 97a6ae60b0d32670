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
# The service engineer's guide (also inside the console, under F1).
install(FILES ${PROJECT_SOURCE_DIR}/docs/guide/guide.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/guide)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/screenshots/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/screenshots
        FILES_MATCHING PATTERN "*.png")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/talveno.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/talveno.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
if(TARGET talveno-cli)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/talveno-cli.bash-completion
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME talveno-cli)
endif()

# What Debian asks of every package: a manual page for each program (from the
# scdoc sources in packaging/man), the copyright in its machine-readable form
# and a changelog, both compressed as Debian's tools compress them (gzip -9n:
# no name or time inside, so the same input gives the same bytes).
find_program(TALVENO_SCDOC scdoc REQUIRED)
find_program(TALVENO_GZIP gzip REQUIRED)
set(man_pages talveno talveno-devsim)
if(TARGET talveno-cli)
    list(APPEND man_pages talveno-cli)
endif()
set(man_files)
foreach(page IN LISTS man_pages)
    set(source ${PROJECT_SOURCE_DIR}/packaging/man/${page}.1.scd)
    set(page_file ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
    add_custom_command(OUTPUT ${page_file}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND sh -c "'${TALVENO_SCDOC}' < '${source}' | '${TALVENO_GZIP}' -9n > '${page_file}'"
        DEPENDS ${source}
        COMMENT "Manual page ${page}(1)"
        VERBATIM)
    list(APPEND man_files ${page_file})
endforeach()
set(changelog_file ${CMAKE_BINARY_DIR}/man/changelog.gz)
add_custom_command(OUTPUT ${changelog_file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND sh -c "'${TALVENO_GZIP}' -9n < '${PROJECT_SOURCE_DIR}/packaging/debian/changelog' > '${changelog_file}'"
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
    VERBATIM)
add_custom_target(package_documents ALL DEPENDS ${man_files} ${changelog_file})
install(FILES ${man_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${changelog_file}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talveno)
set(CPACK_PACKAGE_VENDOR "TALVENO")
set(CPACK_PACKAGE_CONTACT "TALVENO developers <dev@talveno.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Service and configuration console of a voice annunciator")
# Debian's description lines stay under 80 characters; CPack indents them.
set(CPACK_PACKAGE_DESCRIPTION
    "Watches the annunciator's inputs live, loads its voice messages and reads\n\
and writes its configuration over a serial line. talveno-cli does the same\n\
from scripts; talveno-devsim simulates the device.")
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
