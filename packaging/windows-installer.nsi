; The Windows installer, TALVENO-<version>-setup.exe (make package-windows):
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0 -DSOURCE=<the ZIP's folder> -DOUTFILE=<setup.exe>
;            -DPATH_HELPER=<talveno-path.exe> [-DCLI] windows-installer.nsi
; (CLI: the folder holds talveno-cli.exe.)
; Installs the console and talveno-cli into Program Files with the layout of
; the Linux installation (bin\, the sample messages in share\talveno\WAV), so
; that the console, seeing itself installed for the system, gives each user
; WAV and CONFIG folders of their own. Adds a Start-menu entry for the
; console, optionally the bin folder on the system's PATH (a tick on the
; components page; /PATH with a silent /S install), and an uninstaller that
; takes all of it away again. The installer speaks Russian.
;
; PATH: NSIS holds a string of at most NSIS_MAX_STRLEN (1024) characters, and
; ReadRegStr gives an empty string for a longer value; a PATH is often longer.
; So PATH is read and written by a helper of our own (talveno-path.exe, from
; winpath/, unpacked into the installer's temporary folder) that takes it
; whole at any length, keeps its registry type, and adds or removes exactly
; the element "$INSTDIR\bin". Should the helper fail, PATH stays as it was,
; the installer says so and a silent install ends with exit code 3.
; 64-bit, as the programs are (and as Wine without its 32-bit part runs).
Target amd64-unicode
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TALVENO"
; Exit codes of a silent run: the console was running (nothing replaced);
; PATH could not be changed safely (everything else installed).
!define EXIT_PROGRAM_RUNNING 2
!define EXIT_PATH_UNCHANGED 3

Name "TALVENO ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\TALVENO"
RequestExecutionLevel admin

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

; A file that cannot be replaced ends the install rather than being skipped:
; the old program is never kept behind a success.
AllowSkipFiles off

; Asks to close the console while its program file is held open (a running
; program's file cannot be written); a silent install ends with its exit code.
Function WaitForConsoleClosed
    ${DoWhile} ${FileExists} "$INSTDIR\bin\talveno.exe"
        ClearErrors
        FileOpen $0 "$INSTDIR\bin\talveno.exe" a
        ${IfNot} ${Errors}
            FileClose $0
            ${Break}
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
            "Консоль TALVENO запущена ($INSTDIR\bin\talveno.exe).$\r$\nЗакройте её и нажмите «Повторить»." \
            /SD IDCANCEL IDRETRY retry
        SetErrorLevel ${EXIT_PROGRAM_RUNNING}
        Quit
        retry:
    ${Loop}
FunctionEnd

Section "Консоль TALVENO и talveno-cli" SecMain
    SectionIn RO
    Call WaitForConsoleClosed
    SetOutPath "$INSTDIR\bin"
    File "${SOURCE}/talveno.exe"
    !ifdef CLI
        File "${SOURCE}/talveno-cli.exe"
    !endif
    SetOutPath "$INSTDIR\share\talveno\WAV"
    File "${SOURCE}/WAV/*.wav"
    SetOutPath "$INSTDIR"
    File "${SOURCE}/README.txt"
    File /r "${SOURCE}/docs"
    File /r "${SOURCE}/LICENSES"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "$SMPROGRAMS\TALVENO"
    CreateShortcut "$SMPROGRAMS\TALVENO\TALVENO.lnk" "$INSTDIR\bin\talveno.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "TALVENO ${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "TALVENO developers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\bin\talveno.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; talveno-path.exe add|remove "$INSTDIR\bin": $0 is its exit code, 0 when PATH
; holds what was asked ("not run" when it could not be started).
!macro ChangePath UN ACTION
Function ${UN}ChangePath${ACTION}
    InitPluginsDir
    File "/oname=$PLUGINSDIR\talveno-path.exe" "${PATH_HELPER}"
    StrCpy $0 "not run"
    ExecWait '"$PLUGINSDIR\talveno-path.exe" ${ACTION} "$INSTDIR\bin"' $0
FunctionEnd
!macroend
!insertmacro ChangePath "" add
!insertmacro ChangePath "un." remove

Section /o "talveno-cli в PATH" SecPath
    Call ChangePathadd
    ${If} $0 != 0
        MessageBox MB_OK|MB_ICONEXCLAMATION \
            "Не удалось изменить системную переменную PATH; она оставлена без изменений.$\r$\nДобавьте папку $INSTDIR\bin в PATH вручную." \
            /SD IDOK
        SetErrorLevel ${EXIT_PATH_UNCHANGED}
    ${EndIf}
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecMain} "Консоль talveno.exe с ярлыком в меню «Пуск», программа командной строки talveno-cli.exe и примеры речевых сообщений."
    !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} "Добавляет папку программы в системную переменную PATH, чтобы talveno-cli запускалась из любой командной строки."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
    SetRegView 64
    SetShellVarContext all
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/PATH" $1
    ${IfNot} ${Errors}
        SectionSetFlags ${SecPath} ${SF_SELECTED}
    ${EndIf}
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Uninstall"
    Call un.ChangePathremove
    ${If} $0 != 0
        MessageBox MB_OK|MB_ICONEXCLAMATION \
            "Не удалось изменить системную переменную PATH.$\r$\nУдалите из неё папку $INSTDIR\bin вручную, если она там есть." \
            /SD IDOK
    ${EndIf}

    Delete "$SMPROGRAMS\TALVENO\TALVENO.lnk"
    RMDir "$SMPROGRAMS\TALVENO"

    ; Only what the installer put there; the users' own WAV and CONFIG
    ; folders are theirs.
    Delete "$INSTDIR\bin\talveno.exe"
    Delete "$INSTDIR\bin\talveno-cli.exe"
    RMDir "$INSTDIR\bin"
    RMDir /r "$INSTDIR\share\talveno"
    RMDir "$INSTDIR\share"
    RMDir /r "$INSTDIR\LICENSES"
    RMDir /r "$INSTDIR\docs"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
