# `package-windows`: the ZIP a Windows user unpacks and runs. Included at the
# end of the top-level list, so that every program target exists by then.
set(TALVENO_PACKAGE_NAME TALVENO-${PROJECT_VERSION}-windows-x64)
# The installer beside it is made with NSIS (Debian's package nsis).
find_program(TALVENO_MAKENSIS makensis REQUIRED)
set(package_arguments
    -DPROJECT_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    -DVERSION=${PROJECT_VERSION}
    -DQT_VERSION=${Qt6_VERSION}
    -DNAME=${TALVENO_PACKAGE_NAME}
    -DOUT=${CMAKE_BINARY_DIR}/package
    -DSTRIP=${CMAKE_STRIP}
    -DQT_LICENSES=${TALVENO_WINDOWS_QT}/LICENSES
    -DCONSOLE=$<TARGET_FILE:talveno>
    -DMAKENSIS=${TALVENO_MAKENSIS}
    -DSETUP=TALVENO-${PROJECT_VERSION}-setup.exe)
set(package_programs talveno)
# The command-line tool, once the project has one.
if(TARGET talveno-cli)
    list(APPEND package_arguments -DCLI=$<TARGET_FILE:talveno-cli>)
    list(APPEND package_programs talveno-cli)
endif()
# The installer's helper for PATH (not part of the ZIP).
list(APPEND package_arguments -DPATH_HELPER=$<TARGET_FILE:talveno-path>)
list(APPEND package_programs talveno-path)
# Packed again only when something that goes in changed: the installer's
# compression takes a while, and make test-windows asks for both every run.
set(package_program_files)
foreach(program IN LISTS package_programs)
    list(APPEND package_program_files $<TARGET_FILE:${program}>)
endforeach()
file(GLOB package_messages ${PROJECT_SOURCE_DIR}/WAV/*.wav ${PROJECT_SOURCE_DIR}/docs/guide/guide.md
     ${PROJECT_SOURCE_DIR}/docs/screenshots/*.png)
set(package_outputs ${CMAKE_BINARY_DIR}/package/${TALVENO_PACKAGE_NAME}.zip
    ${CMAKE_BINARY_DIR}/package/TALVENO-${PROJECT_VERSION}-setup.exe)
add_custom_command(OUTPUT ${package_outputs}
    COMMAND ${CMAKE_COMMAND} ${package_arguments}
            -P ${PROJECT_SOURCE_DIR}/cmake/make_windows_package.cmake
    DEPENDS ${package_programs} ${package_program_files} ${package_messages}
            ${PROJECT_SOURCE_DIR}/cmake/make_windows_package.cmake
            ${PROJECT_SOURCE_DIR}/packaging/windows-installer.nsi
            ${PROJECT_SOURCE_DIR}/packaging/windows-readme.txt
    COMMENT "Packing ${TALVENO_PACKAGE_NAME}.zip and its installer"
    VERBATIM)
add_custom_target(package-windows DEPENDS ${package_outputs})
