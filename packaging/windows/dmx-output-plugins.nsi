; The Windows installer of both plug-ins, both bitnesses in one file.
;
;   makensis -V2 -DDMX_VERSION=x.y.z -DDMX_STAGE32=DIR -DDMX_STAGE64=DIR -DDMX_DOCS=DIR
;            -DDMX_OUTFILE=PATH dmx-output-plugins.nsi
;
; Each stage folder holds Veltrano.out.dll and Scenara.out.dll of its bitness; every file in
; the documents folder is installed beside them. Give the folders and the output as absolute
; paths: makensis reads the script from its own folder.
;
; Layout: one folder of the user's choice with win32\ and win64\ inside (the 64-bit ones on
; 64-bit Windows only), the documents and the uninstaller at its top. A host loads the DLLs of
; its own bitness, from whichever of the two.
;
; Command line (also for a silent installation, /S):
;   /ALLUSERS      for every user of the computer (administrator; the default for one)
;   /CURRENTUSER   for the current user only (no administrator needed; the default otherwise)
;   /D=FOLDER      the folder, last on the line and unquoted, as for any such installer
;
; Exit codes: 0 installed; 1 cancelled; 2 the command line or the rights do not allow it;
; 3 a plug-in is in use and was not replaced; 4 a plug-in could not be registered (nothing is
; left installed); 5 the earlier version could not be removed. The reason is also written to
; "%TEMP%\DMX output plug-ins setup.log".

!macro Required NAME
  !ifndef ${NAME}
    !error "${NAME} must be defined (makensis -D${NAME}=...)"
  !endif
!macroend
!insertmacro Required DMX_VERSION
!insertmacro Required DMX_STAGE32
!insertmacro Required DMX_STAGE64
!insertmacro Required DMX_DOCS
!insertmacro Required DMX_OUTFILE

Unicode true
ManifestDPIAware true
; Administrators install for all users; everybody else may still install for himself.
RequestExecutionLevel highest
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include FileFunc.nsh
!include nsDialogs.nsh

!define PRODUCT "DMX output plug-ins"
!define PUBLISHER "The DMX output plug-ins developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define UNINSTALLER "uninstall.exe"
!define SETTINGS_KEY "HKEY_CURRENT_USER\Software\VB and VBA Program Settings"
!define LOG_FILE "$TEMP\${PRODUCT} setup.log"

!define EXIT_REFUSED 2
!define EXIT_IN_USE 3
!define EXIT_REGISTRATION 4
!define EXIT_EARLIER_VERSION 5

Name "${PRODUCT} ${DMX_VERSION}"
OutFile "${DMX_OUTFILE}"
; When the release is signed, the uninstaller this setup carries is signed too, as makensis
; writes it (%1 is its file).
!ifdef DMX_SIGN_UNINSTALLER
  !uninstfinalize '"${DMX_SIGN_UNINSTALLER}" "%1"'
!endif
BrandingText "${PRODUCT} ${DMX_VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${DMX_VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${DMX_VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${DMX_VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${DMX_VERSION} setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}, MIT licence"

; The documents' File and Delete lines, made from the folder's contents.
!tempfile DOCS_INSTALL
!tempfile DOCS_REMOVE
; makensis runs the script from its own folder unless told /NOCD, where this folder is the
; one the caller named.
!system 'if [ -f ./doc_files.sh ] && [ -f ./dmx-output-plugins.nsi ]; then h=.; \
  else h="${__FILEDIR__}"; fi; \
  sh "$h/doc_files.sh" "${DMX_DOCS}" "${DOCS_INSTALL}" "${DOCS_REMOVE}"' = 0

Var AllUsers        ; 1: for every user, 0: for the current user
Var IsAdmin         ; 1 when the installer runs with an administrator's rights
Var FolderGiven     ; 1 when /D= chose the folder
Var ModeAllUsers    ; the choice page's buttons
Var ModeCurrentUser
Var Failure         ; the text of what went wrong, for the message and the log
Var Replaced        ; the earlier version this setup removed, if any

!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_TITLE "${PRODUCT} ${DMX_VERSION}"
!define MUI_FINISHPAGE_TEXT "The plug-ins are installed and registered in $INSTDIR.$\r$\n$\r$\n\
Your plug-in settings (${SETTINGS_KEY}) are kept: neither an upgrade nor uninstalling removes them."
!insertmacro MUI_PAGE_WELCOME
Page custom ModePage ModePageLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "${PRODUCT} ${DMX_VERSION} removed"
!define MUI_FINISHPAGE_TEXT "The plug-ins are unregistered and their files removed.$\r$\n$\r$\n\
Your plug-in settings (${SETTINGS_KEY}) are kept, for a later installation."
!insertmacro MUI_UNPAGE_FINISH

!insertmacro MUI_LANGUAGE "English"

; ---- Shared by installer and uninstaller ----

; Adds $Failure to the log, for a silent installation's caller.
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

; Runs regsvr32 of BITS (32 or 64) with ARGUMENTS on FILE; $0 is its exit code ("" when it
; could not be started). A 64-bit DLL needs the 64-bit regsvr32, which this 32-bit installer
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

!macro RemoveFiles
  Delete /REBOOTOK "$INSTDIR\win32\Veltrano.out.dll"
  Delete /REBOOTOK "$INSTDIR\win32\Scenara.out.dll"
  Delete /REBOOTOK "$INSTDIR\win64\Veltrano.out.dll"
  Delete /REBOOTOK "$INSTDIR\win64\Scenara.out.dll"
  !include "${DOCS_REMOVE}"
  Delete /REBOOTOK "$INSTDIR\${UNINSTALLER}"
  ; Only when empty: vendor libraries a user put beside the plug-ins stay, with their folder.
  RMDir /REBOOTOK "$INSTDIR\win32"
  RMDir /REBOOTOK "$INSTDIR\win64"
  RMDir /REBOOTOK "$INSTDIR"
!macroend

; ---- Installer ----

Function .onInit
  StrCpy $FolderGiven 0
  ${If} $INSTDIR != ""
    StrCpy $FolderGiven 1
  ${EndIf}
  StrCpy $IsAdmin 0
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 == "Admin"
    StrCpy $IsAdmin 1
  ${EndIf}

  StrCpy $AllUsers $IsAdmin
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/CURRENTUSER" $2
  ${IfNot} ${Errors}
    StrCpy $AllUsers 0
  ${EndIf}
  ClearErrors
  ${GetOptions} $1 "/ALLUSERS" $2
  ${IfNot} ${Errors}
    ${If} $IsAdmin != 1
      StrCpy $Failure "Installing for all users needs an administrator's rights. Run the setup \
as administrator, or install for yourself only (/CURRENTUSER)."
      !insertmacro ReportFailure
      SetErrorLevel ${EXIT_REFUSED}
      Quit
    ${EndIf}
    StrCpy $AllUsers 1
  ${EndIf}
  Call ApplyMode
FunctionEnd

; The mode's shell folders and registry root, and its folder unless /D= gave one: where an
; earlier version of this mode is, so an upgrade stays in place, else the mode's usual place.
Function ApplyMode
  ${If} $AllUsers == 1
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
  ${If} $FolderGiven == 1
    Return
  ${EndIf}
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${ElseIf} $AllUsers == 1
    ${If} ${RunningX64}
      StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
    ${Else}
      StrCpy $INSTDIR "$PROGRAMFILES\${PRODUCT}"
    ${EndIf}
  ${Else}
    StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${PRODUCT}"
  ${EndIf}
FunctionEnd

Function ModePage
  !insertmacro MUI_HEADER_TEXT "Who uses the plug-ins?" \
      "Install for every user of this computer, or for yourself only."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 36u "Lighting hosts of every user find plug-ins installed for all \
users; that needs an administrator. Installed for yourself only, they go to your own programs \
folder and only your programs see them."
  Pop $0
  ${NSD_CreateRadioButton} 10u 44u 100% 12u "For &all users of this computer (administrator)"
  Pop $ModeAllUsers
  ${NSD_CreateRadioButton} 10u 60u 100% 12u "For &me only"
  Pop $ModeCurrentUser
  ${If} $IsAdmin != 1
    EnableWindow $ModeAllUsers 0
  ${EndIf}
  ${If} $AllUsers == 1
    ${NSD_Check} $ModeAllUsers
  ${Else}
    ${NSD_Check} $ModeCurrentUser
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $ModeAllUsers $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $AllUsers 1
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  Call ApplyMode
FunctionEnd

; Adds FILE to $1 when it exists and cannot be opened for writing: a host holds it.
!macro CheckFileNotInUse FILE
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

; Stops with EXIT_IN_USE unless every plug-in file already in the folder can be replaced.
; Asked before anything changes, so nothing fails half-way.
Function CheckNotInUse
  retry:
  StrCpy $1 ""
  !insertmacro CheckFileNotInUse "$INSTDIR\win32\Veltrano.out.dll"
  !insertmacro CheckFileNotInUse "$INSTDIR\win32\Scenara.out.dll"
  !insertmacro CheckFileNotInUse "$INSTDIR\win64\Veltrano.out.dll"
  !insertmacro CheckFileNotInUse "$INSTDIR\win64\Scenara.out.dll"
  ${If} $1 == ""
    Return
  ${EndIf}
  StrCpy $Failure "These plug-ins are in use by a program (a lighting host?):$1$\r$\n$\r$\n\
Close it, then choose Retry. Cancel leaves the installed version as it is."
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$Failure" /SD IDCANCEL IDRETRY retry
  !insertmacro LogFailure
  SetErrorLevel ${EXIT_IN_USE}
  Quit
FunctionEnd

; An earlier installation of this mode goes first, through its own uninstaller, which removes
; what it installed (wherever that was) and keeps the settings; one entry remains, this one's.
Function RemoveEarlierVersion
  ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $1 == ""
  ${OrIfNot} ${FileExists} "$1\${UNINSTALLER}"
    Return
  ${EndIf}
  ReadRegStr $2 SHCTX "${UNINSTALL_KEY}" "DisplayVersion"
  DetailPrint "Removing the installed version $2 from $1"
  ; Copied out first: run in place (_?=) the uninstaller could not remove itself.
  InitPluginsDir
  CopyFiles /SILENT "$1\${UNINSTALLER}" "$PLUGINSDIR\earlier-${UNINSTALLER}"
  StrCpy $0 ""
  ClearErrors
  ExecWait '"$PLUGINSDIR\earlier-${UNINSTALLER}" /S _?=$1' $0
  ${If} ${Errors}
  ${OrIf} $0 != 0
    StrCpy $Failure "The installed version $2 in $1 could not be removed (status $0). \
Nothing was changed by this setup."
    !insertmacro ReportFailure
    SetErrorLevel ${EXIT_EARLIER_VERSION}
    Abort
  ${EndIf}
  Delete "$1\${UNINSTALLER}"
  RMDir "$1"
  StrCpy $Replaced $2
FunctionEnd

; Registers FILE with regsvr32 of BITS; on failure undoes the whole installation and stops.
!macro Register BITS FILE
  DetailPrint "Registering ${FILE}"
  !insertmacro Regsvr32 ${BITS} $R8 "${FILE}"
  ${If} $0 != 0
    StrCpy $Failure "${FILE} could not be registered (regsvr32 status $0). The installation \
was stopped and undone: nothing of ${PRODUCT} ${DMX_VERSION} is installed."
    ${If} $Replaced != ""
      StrCpy $Failure "$Failure The version $Replaced installed before was removed first; its \
setup installs it again."
    ${EndIf}
    Call RollBack
    !insertmacro ReportFailure
    SetErrorLevel ${EXIT_REGISTRATION}
    Abort
  ${EndIf}
!macroend

Function RollBack
  ; Out of the folder, which cannot be removed while it is the current one.
  SetOutPath "$TEMP"
  !insertmacro UnregisterAll
  !insertmacro RemoveFiles
FunctionEnd

Section "Plug-ins" SecPlugins
  SectionIn RO
  Delete "${LOG_FILE}"
  Call CheckNotInUse
  Call RemoveEarlierVersion

  SetOutPath "$INSTDIR\win32"
  File "${DMX_STAGE32}/Veltrano.out.dll"
  File "${DMX_STAGE32}/Scenara.out.dll"
  ${If} ${RunningX64}
    SetOutPath "$INSTDIR\win64"
    File "${DMX_STAGE64}/Veltrano.out.dll"
    File "${DMX_STAGE64}/Scenara.out.dll"
  ${EndIf}
  SetOutPath "$INSTDIR"
  !include "${DOCS_INSTALL}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  !insertmacro RegistrationArguments
  !insertmacro Register 32 "$INSTDIR\win32\Veltrano.out.dll"
  !insertmacro Register 32 "$INSTDIR\win32\Scenara.out.dll"
  ${If} ${RunningX64}
    !insertmacro Register 64 "$INSTDIR\win64\Veltrano.out.dll"
    !insertmacro Register 64 "$INSTDIR\win64\Scenara.out.dll"
  ${EndIf}

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${DMX_VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ; Kilobytes, of the files of both bitnesses.
  SectionGetSize ${SecPlugins} $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; ---- Uninstaller ----

; The mode is the one whose entry names this folder.
Function un.onInit
  StrCpy $AllUsers 1
  SetShellVarContext current
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    StrCpy $AllUsers 0
  ${Else}
    SetShellVarContext all
  ${EndIf}
FunctionEnd

Section "Uninstall"
  !insertmacro UnregisterAll
  !insertmacro RemoveFiles
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${If} ${RebootFlag}
    DetailPrint "Files in use are removed at the next start of Windows."
  ${EndIf}
SectionEnd
