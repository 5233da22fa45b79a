; The uninstaller, uninstall.exe in the installation's folder. The setup's script makes it:
;
;   makensis -DDMX_VERSION=x.y.z -DDMX_REMOVE_LIST=FILE -DDMX_OUTFILE=PATH uninstaller.nsi
;
; where FILE holds the Delete lines for the documents and tools the setup installs
; (file_lists.sh). With -DDMX_SIGN_UNINSTALLER=COMMAND the result is signed by COMMAND FILE.
;
; It removes the installation of its own folder, or of FOLDER when started as
; "uninstall.exe _?=FOLDER" (a setup that replaces this version runs a copy of it so).
;
; Command line: /S for no questions, /LANG=de or /LANG=en for the language (otherwise the one
; the setup ran in). Exit codes: 0 removed; 1 cancelled; 2 the command line does not allow it;
; 3 a plug-in is in use, nothing was changed. The reason is also written to
; "%TEMP%\DMX output plug-ins setup.log".

!macro Required NAME
  !ifndef ${NAME}
    !error "${NAME} must be defined (makensis -D${NAME}=...)"
  !endif
!macroend
!insertmacro Required DMX_VERSION
!insertmacro Required DMX_REMOVE_LIST
!insertmacro Required DMX_OUTFILE

Unicode true
ManifestDPIAware true
; For all users it takes an administrator, as the setup did.
RequestExecutionLevel highest
SetCompressor /SOLID lzma

!if /FileExists "./uninstaller.nsi"
  !addincludedir "."
!else
  !addincludedir "${__FILEDIR__}"
!endif
!include common.nsh
!include MUI2.nsh
!include nsDialogs.nsh

Name "${PRODUCT} ${DMX_VERSION}"
Caption "$(UninstallCaption)"
OutFile "${DMX_OUTFILE}"
!ifdef DMX_SIGN_UNINSTALLER
  !finalize '"${DMX_SIGN_UNINSTALLER}" "%1"'
!endif
BrandingText "${PRODUCT} ${DMX_VERSION}"
ShowInstDetails show
InstallButtonText "$(UninstallButton)"

VIProductVersion "${DMX_VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${DMX_VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${DMX_VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${DMX_VERSION} uninstaller"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}, MIT licence"

Var InPlace         ; 1 when this program is the installation's own uninstall.exe

!define MUI_ABORTWARNING
!define MUI_ABORTWARNING_TEXT "$(QuitUninstall)"
Page custom ConfirmPage
!define MUI_PAGE_HEADER_TEXT "$(RemovingTitle)"
!define MUI_PAGE_HEADER_SUBTEXT "$(RemovingSubtitle)"
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "$(RemovedTitle)"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "$(RemovedSubtitle)"
!define MUI_INSTFILESPAGE_ABORTHEADER_TEXT "$(RemovalStoppedTitle)"
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "$(RemovalStoppedSubtitle)"
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "$(RemovedFinishTitle)"
!define MUI_FINISHPAGE_TEXT "$(RemovedFinishText)"
!define MUI_FINISHPAGE_NOREBOOTSUPPORT
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"
!insertmacro SharedTexts

LangString UninstallCaption ${LANG_ENGLISH} "${PRODUCT} ${DMX_VERSION} Uninstall"
LangString UninstallCaption ${LANG_GERMAN} "${PRODUCT} ${DMX_VERSION} Deinstallation"
LangString UninstallButton ${LANG_ENGLISH} "&Uninstall"
LangString UninstallButton ${LANG_GERMAN} "&Deinstallieren"
LangString QuitUninstall ${LANG_ENGLISH} "Do you want to leave the ${PRODUCT} installed?"
LangString QuitUninstall ${LANG_GERMAN} "Möchten Sie die ${PRODUCT} installiert lassen?"

LangString ConfirmTitle ${LANG_ENGLISH} "Removing the ${PRODUCT} ${DMX_VERSION}"
LangString ConfirmTitle ${LANG_GERMAN} "Entfernen der ${PRODUCT} ${DMX_VERSION}"
LangString ConfirmSubtitle ${LANG_ENGLISH} "From the folder $INSTDIR."
LangString ConfirmSubtitle ${LANG_GERMAN} "Aus dem Ordner $INSTDIR."
LangString ConfirmText ${LANG_ENGLISH} "The plug-ins are unregistered from Windows and their \
files removed, with the user guides, the tools and the Start-menu folder. Files you put into the \
folder yourself, such as the interface maker's libraries, stay.$\r$\n$\r$\nClose your lighting \
program first: a plug-in it has loaded cannot be removed.$\r$\n$\r$\nYour plug-in settings are \
kept, for a later installation."
LangString ConfirmText ${LANG_GERMAN} "Die Plug-ins werden bei Windows abgemeldet und ihre \
Dateien entfernt, mit den Benutzerhandbüchern, den Werkzeugen und dem Ordner im Startmenü. \
Dateien, die Sie selbst in den Ordner gelegt haben, etwa die Bibliotheken des \
Interface-Herstellers, bleiben.$\r$\n$\r$\nSchließen Sie zuerst Ihr Lichtsteuerprogramm: Ein \
Plug-in, das es geladen hat, kann nicht entfernt werden.$\r$\n$\r$\nIhre Plug-in-Einstellungen \
bleiben für eine spätere Installation erhalten."

LangString RemovingTitle ${LANG_ENGLISH} "Removing the plug-ins"
LangString RemovingTitle ${LANG_GERMAN} "Entfernen der Plug-ins"
LangString RemovingSubtitle ${LANG_ENGLISH} "The plug-ins are unregistered and their files \
removed."
LangString RemovingSubtitle ${LANG_GERMAN} "Die Plug-ins werden abgemeldet und ihre Dateien \
entfernt."
LangString RemovedTitle ${LANG_ENGLISH} "The plug-ins are removed"
LangString RemovedTitle ${LANG_GERMAN} "Die Plug-ins sind entfernt"
LangString RemovedSubtitle ${LANG_ENGLISH} "They are no longer registered with Windows."
LangString RemovedSubtitle ${LANG_GERMAN} "Sie sind bei Windows nicht mehr registriert."
LangString RemovalStoppedTitle ${LANG_ENGLISH} "The removal was stopped"
LangString RemovalStoppedTitle ${LANG_GERMAN} "Das Entfernen wurde abgebrochen"
LangString RemovalStoppedSubtitle ${LANG_ENGLISH} "The message above says why."
LangString RemovalStoppedSubtitle ${LANG_GERMAN} "Die Meldung oben nennt den Grund."

LangString RemovedFinishTitle ${LANG_ENGLISH} "The ${PRODUCT} are removed"
LangString RemovedFinishTitle ${LANG_GERMAN} "Die ${PRODUCT} sind entfernt"
LangString RemovedFinishText ${LANG_ENGLISH} "The plug-ins are unregistered from Windows and \
their files removed from $INSTDIR. Files you put there yourself, such as the interface maker's \
libraries, stay, with the folder that holds them.$\r$\n$\r$\nYour plug-in settings stay for a \
later installation. Windows keeps them in the registry of each user, under \
${SETTINGS_KEY}."
LangString RemovedFinishText ${LANG_GERMAN} "Die Plug-ins sind bei Windows abgemeldet und ihre \
Dateien aus $INSTDIR entfernt. Dateien, die Sie selbst dort abgelegt haben, etwa die \
Bibliotheken des Interface-Herstellers, bleiben, mit dem Ordner, der sie enthält.$\r$\n$\r$\n\
Ihre Plug-in-Einstellungen bleiben für eine spätere Installation erhalten. Windows bewahrt sie in der \
Registrierung jedes Benutzers auf, unter ${SETTINGS_KEY}."

Function .onInit
  ; The folder: FOLDER of "_?=FOLDER", last on the command line, or this program's own.
  ${GetParameters} $1
  StrCpy $INSTDIR $EXEDIR
  StrLen $2 $1
  StrCpy $3 0
  ${DoWhile} $3 < $2
    StrCpy $4 $1 3 $3
    ${If} $4 == "_?="
      IntOp $3 $3 + 3
      StrCpy $INSTDIR $1 "" $3
      ${ExitDo}
    ${EndIf}
    IntOp $3 $3 + 1
  ${Loop}
  StrCpy $InPlace 0
  ${If} $INSTDIR == $EXEDIR
    StrCpy $InPlace 1
  ${EndIf}

  ; The mode is the one whose entry names this folder.
  StrCpy $AllUsers 1
  SetShellVarContext current
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    StrCpy $AllUsers 0
  ${Else}
    SetShellVarContext all
  ${EndIf}

  ; The language the setup ran in, unless the command line says otherwise.
  Call ReadLanguageOption
  ${If} $0 == 0
    ReadRegDWORD $1 SHCTX "${UNINSTALL_KEY}" "Language"
    ${If} $1 == ${LANG_GERMAN}
    ${OrIf} $1 == ${LANG_ENGLISH}
      StrCpy $LANGUAGE $1
    ${EndIf}
  ${EndIf}
FunctionEnd

Function ConfirmPage
  !insertmacro MUI_HEADER_TEXT "$(ConfirmTitle)" "$(ConfirmSubtitle)"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 100% "$(ConfirmText)"
  Pop $0
  nsDialogs::Show
FunctionEnd

Section "Removal"
  StrCpy $0 $INSTDIR
  Call CheckPluginsFree
  !insertmacro UnregisterAll
  !insertmacro RemoveFiles
  !insertmacro RemoveStartMenu
  ; Only the entry of this installation: another one may have been made elsewhere since.
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${EndIf}
  ${If} $InPlace == 0
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
  ${EndIf}
SectionEnd

; This program's own file cannot be removed while it runs: a hidden command interpreter removes
; it, and then the folder if it is empty, once the program has ended (it tries for two
; minutes, a second apart: a busy PC may take long to end a program, and stops as soon as the
; file is gone, so a setup run again soon after keeps its own). Nothing is left for a restart
; of Windows. The steps are a batch file in the temporary folder, which removes itself at the
; end: one step a line, labels and goto only, which every command interpreter reads alike (a
; loop on one command line with its steps in brackets is misread by some, which then retry
; without a pause). The file and the folder are its arguments: the batch file stays plain
; ASCII, and no character of a name (%, &, letters beyond ASCII) is read as anything else.
Function .onInstSuccess
  ${If} $InPlace == 1
    GetTempFileName $R0
    StrCpy $R1 "$R0.cmd"
    Rename $R0 $R1
    ClearErrors
    FileOpen $R0 $R1 w
    ${IfNot} ${Errors}
      FileWrite $R0 "@echo off$\r$\nset /a tries=0$\r$\n:again$\r$\nping -n 2 127.0.0.1 >nul$\r$\n"
      FileWrite $R0 'del /f /q "%~1" >nul 2>&1$\r$\nif not exist "%~1" goto gone$\r$\n'
      FileWrite $R0 "set /a tries+=1$\r$\nif %tries% lss 120 goto again$\r$\ngoto end$\r$\n"
      FileWrite $R0 ':gone$\r$\nrmdir "%~2" >nul 2>&1$\r$\n:end$\r$\ndel "%~f0"$\r$\n'
      FileClose $R0
      ExecShell "" "$SYSDIR\cmd.exe" '/c ""$R1" "$INSTDIR\${UNINSTALLER}" "$INSTDIR""' SW_HIDE
    ${EndIf}
  ${EndIf}
FunctionEnd
