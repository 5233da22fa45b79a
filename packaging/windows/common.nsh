; What the setup and the uninstaller share: the names and keys, the exit codes, the log, the
; language of their texts, the in-use check, and removing what the setup installed. Both are
; ordinary NSIS programs: the uninstaller too runs as itself, so its exit code reaches whoever
; started it (an NSIS uninstaller would hand its work to a copy of itself and end at once).

!include LogicLib.nsh
!include x64.nsh
!include FileFunc.nsh

!define PRODUCT "DMX output plug-ins"
!define PUBLISHER "The DMX output plug-ins developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define UNINSTALLER "uninstall.exe"
!define SETTINGS_KEY "HKEY_CURRENT_USER\Software\VB and VBA Program Settings"
!define LOG_FILE "$TEMP\${PRODUCT} setup.log"
!define START_MENU "$SMPROGRAMS\${PRODUCT}"
; The languages' identifiers, as the language files define them once they are loaded.
!define LANGUAGE_ENGLISH 1033
!define LANGUAGE_GERMAN 1031
; The longest path Windows takes for a file (MAX_PATH, without the closing zero).
!define MAX_FILE_PATH 259

!define EXIT_CANCELLED 1
!define EXIT_REFUSED 2
!define EXIT_IN_USE 3
!define EXIT_REGISTRATION 4
!define EXIT_EARLIER_VERSION 5
!define EXIT_FOLDER 6

; The Start-menu entries, in both languages: the uninstaller removes those of either.
!define LINK_GUIDE_EN "User guide (English)"
!define LINK_GUIDE_DE "Benutzerhandbuch (Deutsch)"
!define GUIDE_EN "${LINK_GUIDE_EN}.html"
!define GUIDE_DE "${LINK_GUIDE_DE}.html"
!define LINK_TRY_NETWORK_EN "Try the network output"
!define LINK_TRY_NETWORK_DE "Netzwerkausgabe ausprobieren"
!define LINK_WATCH_NETWORK_EN "Watch the network output"
!define LINK_WATCH_NETWORK_DE "Netzwerkausgabe beobachten"
!define LINK_TRY_INTERFACE_EN "Try the interface output"
!define LINK_TRY_INTERFACE_DE "Interface-Ausgabe ausprobieren"
!define LINK_UNINSTALL_EN "Uninstall ${PRODUCT}"
!define LINK_UNINSTALL_DE "${PRODUCT} deinstallieren"

Var AllUsers        ; 1: for every user, 0: for the current user
Var Failure         ; the text of what went wrong, for the message and the log

; ---- The log ----

; Adds $Failure to the log, for a silent run's caller.
!macro LogFailure
  ClearErrors
  FileOpen $R9 "${LOG_FILE}" a
  ${IfNot} ${Errors}
    FileSeek $R9 0 END
    FileWrite $R9 "$Failure$\r$\n"
    FileClose $R9
  ${EndIf}
!macroend

; Logs $Failure and, unless silent, shows it.
!macro ReportFailure
  !insertmacro LogFailure
  DetailPrint "$Failure"
  MessageBox MB_OK|MB_ICONSTOP "$Failure" /SD IDOK
!macroend

; Logs $Failure and ends the program with CODE, having changed nothing: for what is refused
; before any page (a silent run's command line).
!macro RefuseAndQuit CODE
  !insertmacro LogFailure
  MessageBox MB_OK|MB_ICONSTOP "$Failure" /SD IDOK
  SetErrorLevel ${CODE}
  Quit
!macroend

; ---- Language ----

; /LANG=de or /LANG=en sets the language of the texts; $0 is 1 when it did. Any other value is
; refused (EXIT_REFUSED). Without it the language stays the one of the system's display.
Function ReadLanguageOption
  StrCpy $0 0
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/LANG=" $2
  ${If} ${Errors}
    Return
  ${EndIf}
  ${If} $2 == "de"
    StrCpy $LANGUAGE ${LANGUAGE_GERMAN}
  ${ElseIf} $2 == "en"
    StrCpy $LANGUAGE ${LANGUAGE_ENGLISH}
  ${Else}
    StrCpy $Failure "$(BadLanguage)"
    !insertmacro RefuseAndQuit ${EXIT_REFUSED}
  ${EndIf}
  StrCpy $0 1
FunctionEnd

; ---- Plug-ins in use ----

; Adds FILE to $1 when it exists and cannot be opened for writing: a program holds it.
!macro AddIfHeld FILE
  ${If} ${FileExists} "${FILE}"
    ClearErrors
    FileOpen $4 "${FILE}" a
    ${If} ${Errors}
      StrCpy $1 "$1$\r$\n${FILE}"
    ${Else}
      FileClose $4
    ${EndIf}
  ${EndIf}
!macroend

; Returns once no program holds a plug-in in the folder $0. Asked before anything changes, so
; nothing fails half-way: Retry asks again; Cancel, and a silent run at once, end the program
; with EXIT_IN_USE, the reason in the log.
Function CheckPluginsFree
  retry:
  StrCpy $1 ""
  !insertmacro AddIfHeld "$0\win32\Veltrano.out.dll"
  !insertmacro AddIfHeld "$0\win32\Scenara.out.dll"
  !insertmacro AddIfHeld "$0\win64\Veltrano.out.dll"
  !insertmacro AddIfHeld "$0\win64\Scenara.out.dll"
  ${If} $1 == ""
    Return
  ${EndIf}
  StrCpy $Failure "$(InUse)"
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$Failure" /SD IDCANCEL IDRETRY retry
  !insertmacro LogFailure
  SetErrorLevel ${EXIT_IN_USE}
  Quit
FunctionEnd

; ---- Registration ----

; Runs regsvr32 of BITS (32 or 64) with ARGUMENTS on FILE; $0 is its exit code ("" when it
; could not be started). A 64-bit DLL needs the 64-bit regsvr32, which this 32-bit program
; sees only with the file system redirection off; $SYSDIR is the 32-bit one otherwise.
!macro Regsvr32 BITS ARGUMENTS FILE
  StrCpy $0 ""
  ClearErrors
  ${If} ${BITS} == 64
    ${DisableX64FSRedirection}
    ExecWait '"$SYSDIR\regsvr32.exe" ${ARGUMENTS} "${FILE}"' $0
    ${EnableX64FSRedirection}
  ${Else}
    ExecWait '"$SYSDIR\regsvr32.exe" ${ARGUMENTS} "${FILE}"' $0
  ${EndIf}
  ${If} ${Errors}
    StrCpy $0 ""
  ${EndIf}
!macroend

; regsvr32's arguments for the mode: the current user's registration is the DLLs' DllInstall
; with "user", which writes HKCU\Software\Classes only.
!macro RegistrationArguments
  ${If} $AllUsers == 1
    StrCpy $R8 "/s"
    StrCpy $R7 "/s /u"
  ${Else}
    StrCpy $R8 "/s /n /i:user"
    StrCpy $R7 "/s /u /n /i:user"
  ${EndIf}
!macroend

; The 64-bit ones first: while the other bitness still has a class, its unregistration keeps
; the keys both share.
!macro UnregisterAll
  !insertmacro RegistrationArguments
  ${If} ${RunningX64}
    ${If} ${FileExists} "$INSTDIR\win64\Scenara.out.dll"
      !insertmacro Regsvr32 64 $R7 "$INSTDIR\win64\Scenara.out.dll"
    ${EndIf}
    ${If} ${FileExists} "$INSTDIR\win64\Veltrano.out.dll"
      !insertmacro Regsvr32 64 $R7 "$INSTDIR\win64\Veltrano.out.dll"
    ${EndIf}
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\win32\Scenara.out.dll"
    !insertmacro Regsvr32 32 $R7 "$INSTDIR\win32\Scenara.out.dll"
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\win32\Veltrano.out.dll"
    !insertmacro Regsvr32 32 $R7 "$INSTDIR\win32\Veltrano.out.dll"
  ${EndIf}
!macroend

; ---- Removing ----

; The Start-menu folder of the mode, with the entries of either language; the folder goes when
; nothing else is in it.
!macro RemoveStartMenu
  Delete "${START_MENU}\${LINK_GUIDE_EN}.lnk"
  Delete "${START_MENU}\${LINK_GUIDE_DE}.lnk"
  Delete "${START_MENU}\${LINK_TRY_NETWORK_EN}.lnk"
  Delete "${START_MENU}\${LINK_TRY_NETWORK_DE}.lnk"
  Delete "${START_MENU}\${LINK_WATCH_NETWORK_EN}.lnk"
  Delete "${START_MENU}\${LINK_WATCH_NETWORK_DE}.lnk"
  Delete "${START_MENU}\${LINK_TRY_INTERFACE_EN}.lnk"
  Delete "${START_MENU}\${LINK_TRY_INTERFACE_DE}.lnk"
  Delete "${START_MENU}\${LINK_UNINSTALL_EN}.lnk"
  Delete "${START_MENU}\${LINK_UNINSTALL_DE}.lnk"
  RMDir "${START_MENU}"
!macroend

; What the setup installed, from the lists it was made with (DMX_REMOVE_LIST). Nothing is left
; for a restart of Windows: a folder goes only when it is empty, so the interface maker's files
; that a user put beside the plug-ins stay, with their folder. The uninstaller itself is not
; among them: it goes last, by whoever is not running it.
!macro RemoveFiles
  Delete "$INSTDIR\win32\Veltrano.out.dll"
  Delete "$INSTDIR\win32\Scenara.out.dll"
  Delete "$INSTDIR\win64\Veltrano.out.dll"
  Delete "$INSTDIR\win64\Scenara.out.dll"
  !include "${DMX_REMOVE_LIST}"
  RMDir "$INSTDIR\win32"
  RMDir "$INSTDIR\win64"
!macroend

; ---- Texts of both ----

; After the MUI_LANGUAGE lines, which define the languages.
!macro SharedTexts
  LangString BadLanguage ${LANG_ENGLISH} "/LANG= takes de (German) or en (English), not $2."
  LangString BadLanguage ${LANG_GERMAN} "/LANG= nimmt de (Deutsch) oder en (Englisch), nicht $2."
  LangString InUse ${LANG_ENGLISH} "These plug-ins are in use by a program (a lighting \
program?):$1$\r$\n$\r$\nClose it, then choose Retry. Cancel changes nothing."
  LangString InUse ${LANG_GERMAN} "Diese Plug-ins werden von einem Programm verwendet (einem \
Lichtsteuerprogramm?):$1$\r$\n$\r$\nSchließen Sie es und wählen Sie dann Wiederholen. Abbrechen \
ändert nichts."
!macroend
