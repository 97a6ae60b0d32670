; The Windows installer, TALVENO-<version>-setup.exe (make package-windows):
;   makensis -DVERSION=1.0 -DSOURCE=<the ZIP's folder> -DOUTFILE=<setup.exe> [-DCLI] windows-installer.nsi
; (CLI: the folder holds talveno-cli.exe.)
; Installs the console and talveno-cli into Program Files with the layout of
; the Linux installation (bin\, the sample messages in share\talveno\WAV), so
; that the console, seeing itself installed for the system, gives each user
; WAV and CONFIG folders of their own. Adds a Start-menu entry for the
; console, optionally the bin folder on the system's PATH (a tick on the
; components page; /PATH with a silent /S install), and an uninstaller that
; takes all of it away again.
; 64-bit, as the programs are (and as Wine without its 32-bit part runs).
Target amd64-unicode
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include LogicLib.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TALVENO"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

Name "TALVENO ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\TALVENO"
RequestExecutionLevel admin

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "TALVENO console and talveno-cli" SecMain
    SectionIn RO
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

Section /o "talveno-cli on the PATH" SecPath
    ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
    ; Never twice, when installed again over itself.
    ${WordReplace} "$0" ";$INSTDIR\bin" "" "+" $0
    WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$0;$INSTDIR\bin"
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecMain} "The console talveno.exe with its Start-menu entry, the command-line tool talveno-cli.exe and the sample voice messages."
    !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} "Adds the program folder to the system's PATH, so that talveno-cli runs from any command prompt."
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
    ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
    ${WordReplace} "$0" ";$INSTDIR\bin" "" "+" $1
    ${If} $1 != $0
        WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$1"
        SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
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
