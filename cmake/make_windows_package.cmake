# Assembles the Windows ZIP (run by the package-windows target):
#   <NAME>/talveno.exe, talveno-cli.exe when built, WAV/ with the sample
#   messages, an empty CONFIG/, README.txt, docs/ with the guide, LICENSES/Qt/;
# and beside it the installer SETUP, made of the same files with NSIS
# (packaging/windows-installer.nsi).
# The programs are stripped of their symbols and debugging information; the
# build keeps the full ones.
set(root ${OUT}/${NAME})
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${root}/WAV ${root}/CONFIG ${root}/LICENSES ${root}/docs/guide
     ${root}/docs/screenshots)

foreach(program IN ITEMS ${CONSOLE} ${CLI})
    get_filename_component(file ${program} NAME)
    execute_process(COMMAND ${STRIP} --strip-all -o ${root}/${file} ${program}
                    RESULT_VARIABLE stripped)
    if(NOT stripped EQUAL 0)
        message(FATAL_ERROR "${STRIP} could not strip ${program}")
    endif()
endforeach()

file(GLOB messages ${PROJECT_SOURCE_DIR}/WAV/*.wav)
file(COPY ${messages} DESTINATION ${root}/WAV)
# Windows line ends, so that Notepad of any age shows the lines.
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows-readme.txt ${root}/README.txt
               @ONLY NEWLINE_STYLE CRLF)
# The service engineer's guide with its pictures (the console shows it under
# F1 as well), in the folders its links name.
file(COPY ${PROJECT_SOURCE_DIR}/docs/guide/guide.md DESTINATION ${root}/docs/guide)
file(GLOB guide_pictures ${PROJECT_SOURCE_DIR}/docs/screenshots/*.png)
file(COPY ${guide_pictures} DESTINATION ${root}/docs/screenshots)
if(IS_DIRECTORY ${QT_LICENSES})
    file(COPY ${QT_LICENSES}/ DESTINATION ${root}/LICENSES/Qt)
else()
    message(FATAL_ERROR "no Qt licence texts at ${QT_LICENSES}")
endif()

file(REMOVE ${OUT}/${NAME}.zip)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${NAME}.zip --format=zip ${NAME}
                WORKING_DIRECTORY ${OUT} RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
    message(FATAL_ERROR "the ZIP was not made")
endif()
message(STATUS "Windows package: ${OUT}/${NAME}.zip")

# The installer's PATH helper goes into the installer only.
set(helper ${OUT}/installer-helper/talveno-path.exe)
file(MAKE_DIRECTORY ${OUT}/installer-helper)
execute_process(COMMAND ${STRIP} --strip-all -o ${helper} ${PATH_HELPER} RESULT_VARIABLE stripped)
if(NOT stripped EQUAL 0)
    message(FATAL_ERROR "${STRIP} could not strip ${PATH_HELPER}")
endif()
set(nsis_arguments -V2 -INPUTCHARSET UTF8 -DVERSION=${VERSION} -DSOURCE=${root} -DOUTFILE=${OUT}/${SETUP}
    -DPATH_HELPER=${helper})
if(CLI)
    list(APPEND nsis_arguments -DCLI)
endif()
execute_process(COMMAND ${MAKENSIS} ${nsis_arguments} ${PROJECT_SOURCE_DIR}/packaging/windows-installer.nsi
                RESULT_VARIABLE made)
if(NOT made EQUAL 0)
    message(FATAL_ERROR "makensis did not make the installer")
endif()
message(STATUS "Windows installer: ${OUT}/${SETUP}")
