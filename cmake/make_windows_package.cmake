# Assembles the Windows ZIP (run by the package-windows target):
#   <NAME>/talveno.exe, talveno-cli.exe when built, WAV/ with the sample
#   messages, an empty CONFIG/, README.txt, LICENSES/Qt/.
# The programs are stripped of their symbols and debugging information; the
# build keeps the full ones.
set(root ${OUT}/${NAME})
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${root}/WAV ${root}/CONFIG ${root}/LICENSES)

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
