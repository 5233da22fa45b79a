; The Windows setup of both plug-ins, both bitnesses in one file.
;
;   makensis -V2 -DDMX_VERSION=x.y.z -DDMX_STAGE32=DIR -DDMX_STAGE64=DIR -DDMX_DOCS=DIR
;            -DDMX_TOOLS=DIR -DDMX_OUTFILE=PATH dmx-output-plugins.nsi
;
; Each stage folder holds Veltrano.out.dll and Scenara.out.dll of its bitness; every file in
; the documents folder is installed at the top of the installation, every file in the tools
; folder (the programs and samples of the Start menu) in its tools\ folder. Give the folders and
; the output as absolute paths: makensis reads the script from its own folder. With
; -DDMX_SIGN_UNINSTALLER=COMMAND the uninstaller is signed by COMMAND FILE as it is made.
;
; Layout: one folder of the user's choice with win32\ and win64\ inside (the 64-bit ones on
; 64-bit Windows only), tools\, the documents and the uninstaller at its top, and a Start-menu
; folder. A host loads the DLLs of its own bitness, from whichever of the two.
;
; Command line (also for a silent installation, /S):
;   /ALLUSERS      for every user of the computer (administrator; the default for one)
;   /CURRENTUSER   for the current user only (no administrator needed; the default otherwise)
;   /LANG=de|en    German or English (otherwise the display's language, and a choice first)
;   /D=FOLDER      the folder, last on the line and unquoted, as for any such installer
;
; Exit codes: 0 installed; 1 cancelled; 2 the command line or the rights do not allow it;
; 3 a plug-in is in use and was not replaced; 4 a plug-in could not be registered (nothing is
; left installed); 5 the earlier version could not be removed; 6 the folder cannot be used
; (nothing was changed). The reason is also written to "%TEMP%\DMX output plug-ins setup.log".
; Nothing is ever left for a restart of Windows.

!macro Required NAME
  !ifndef ${NAME}
    !error "${NAME} must be defined (makensis -D${NAME}=...)"
  !endif
!macroend
!insertmacro Required DMX_VERSION
!insertmacro Required DMX_STAGE32
!insertmacro Required DMX_STAGE64
!insertmacro Required DMX_DOCS
!insertmacro Required DMX_TOOLS
!insertmacro Required DMX_OUTFILE

Unicode true
ManifestDPIAware true
; Administrators install for all users; everybody else may still install for himself.
RequestExecutionLevel highest
SetCompressor /SOLID lzma

; makensis runs the script from its own folder unless told /NOCD, where this folder is the one
; the caller named.
!if /FileExists "./dmx-output-plugins.nsi"
  !define HERE "."
!else
  !define HERE "${__FILEDIR__}"
!endif
!addincludedir "${HERE}"
!include common.nsh
!include MUI2.nsh
!include nsDialogs.nsh

; The Start menu's samples run these.
!define TRY_NETWORK "tools\try-network-output.cmd"
!define WATCH_NETWORK "tools\watch-network-output.cmd"
!define TRY_INTERFACE "tools\try-interface-output.cmd"
!if ! /FileExists "${DMX_TOOLS}/try-network-output.cmd"
  !error "DMX_TOOLS has no try-network-output.cmd"
!endif
!if ! /FileExists "${DMX_TOOLS}/try-interface-output.cmd"
  !error "DMX_TOOLS has no try-interface-output.cmd"
!endif
; The receiver comes with its program only.
!if /FileExists "${DMX_TOOLS}/dmxmon.exe"
  !define HAS_WATCH
!endif
!if /FileExists "${DMX_DOCS}/${GUIDE_EN}"
  !define HAS_GUIDE_EN
!endif
!if /FileExists "${DMX_DOCS}/${GUIDE_DE}"
  !define HAS_GUIDE_DE
!endif

Name "${PRODUCT} ${DMX_VERSION}"
OutFile "${DMX_OUTFILE}"
BrandingText "${PRODUCT} ${DMX_VERSION}"
ShowInstDetails show

VIProductVersion "${DMX_VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${DMX_VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${DMX_VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${DMX_VERSION} setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}, MIT licence"

; The documents' and tools' File and Delete lines, made from the folders' contents, and the
; longest path of a file in the installation.
!tempfile FILES_INSTALL
!tempfile FILES_REMOVE
!tempfile FILES_LONGEST
!system 'sh "${HERE}/file_lists.sh" "${FILES_INSTALL}" "${FILES_REMOVE}" "${FILES_LONGEST}" \
  ".=${DMX_DOCS}" "tools=${DMX_TOOLS}" "win64\Veltrano.out.dll" "${UNINSTALLER}"' = 0
!include "${FILES_LONGEST}"
!define DMX_REMOVE_LIST "${FILES_REMOVE}"

; The uninstaller, a program of its own, made here with the same lists.
!tempfile UNINSTALLER_FILE
!ifdef DMX_SIGN_UNINSTALLER
  !makensis '-V2 -DDMX_VERSION=${DMX_VERSION} "-DDMX_REMOVE_LIST=${DMX_REMOVE_LIST}" \
    "-DDMX_OUTFILE=${UNINSTALLER_FILE}" "-DDMX_SIGN_UNINSTALLER=${DMX_SIGN_UNINSTALLER}" \
    "${HERE}/uninstaller.nsi"' = 0
!else
  !makensis '-V2 -DDMX_VERSION=${DMX_VERSION} "-DDMX_REMOVE_LIST=${DMX_REMOVE_LIST}" \
    "-DDMX_OUTFILE=${UNINSTALLER_FILE}" "${HERE}/uninstaller.nsi"' = 0
!endif

Var IsAdmin         ; 1 when the installer runs with an administrator's rights
Var FolderGiven     ; 1 when /D= chose the folder
Var Folder          ; the folder as given, for the check: the setup's folder drops what no
                    ; name may hold
Var ModeAllUsers    ; the choice page's buttons
Var ModeCurrentUser
Var Replaced        ; the earlier version this setup removed, if any

!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TITLE "$(WelcomeTitle)"
!define MUI_WELCOMEPAGE_TEXT "$(WelcomeText)"
!insertmacro MUI_PAGE_WELCOME
Page custom ModePage ModePageLeave
!define MUI_PAGE_HEADER_TEXT "$(FolderTitle)"
!define MUI_PAGE_HEADER_SUBTEXT "$(FolderSubtitle)"
!define MUI_DIRECTORYPAGE_TEXT_TOP "$(FolderText)"
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "$(FolderLabel)"
; Next stays enabled, so that a folder that cannot be used gets a message saying why.
!define MUI_DIRECTORYPAGE_VERIFYONLEAVE
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE FolderPageLeave
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_HEADER_TEXT "$(InstallingTitle)"
!define MUI_PAGE_HEADER_SUBTEXT "$(InstallingSubtitle)"
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "$(InstalledTitle)"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "$(InstalledSubtitle)"
!define MUI_INSTFILESPAGE_ABORTHEADER_TEXT "$(StoppedTitle)"
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "$(StoppedSubtitle)"
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "$(FinishTitle)"
!define MUI_FINISHPAGE_TEXT "$(FinishText)"
!ifdef HAS_GUIDE_EN & HAS_GUIDE_DE
  !define MUI_FINISHPAGE_SHOWREADME ""
  !define MUI_FINISHPAGE_SHOWREADME_TEXT "$(OpenGuide)"
  !define MUI_FINISHPAGE_SHOWREADME_FUNCTION OpenGuide
!endif
!define MUI_FINISHPAGE_NOREBOOTSUPPORT
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_RESERVEFILE_LANGDLL
!insertmacro SharedTexts

; ---- Texts ----

LangString WelcomeTitle ${LANG_ENGLISH} "Installing the ${PRODUCT} ${DMX_VERSION}"
LangString WelcomeTitle ${LANG_GERMAN} "Installation der ${PRODUCT} ${DMX_VERSION}"
LangString WelcomeText ${LANG_ENGLISH} "This setup installs the two output plug-ins for your \
lighting program, for 32-bit lighting programs and, on 64-bit Windows, for 64-bit ones:$\r$\n\
$\r$\n    Scenara.out: DMX over the network, to a receiving computer\
$\r$\n    Veltrano.out: the DMX interfaces in this PC$\r$\n$\r$\nClose your lighting program \
before you continue: a plug-in it has loaded cannot be replaced. Your plug-in settings are kept.\
$\r$\n$\r$\nChoose Next to continue."
LangString WelcomeText ${LANG_GERMAN} "Dieses Setup installiert die beiden Ausgabe-Plug-ins für \
Ihr Lichtsteuerprogramm, für 32-Bit-Lichtsteuerprogramme und unter 64-Bit-Windows auch für \
64-Bit-Programme:$\r$\n$\r$\n    Scenara.out: DMX über das Netzwerk, zu einem Empfangsrechner\
$\r$\n    Veltrano.out: die DMX-Interfaces in diesem PC$\r$\n$\r$\nSchließen Sie Ihr \
Lichtsteuerprogramm, bevor Sie fortfahren: Ein Plug-in, das es geladen hat, kann nicht ersetzt \
werden. Ihre Plug-in-Einstellungen bleiben erhalten.$\r$\n$\r$\nKlicken Sie auf Weiter, um \
fortzufahren."

LangString ModeTitle ${LANG_ENGLISH} "Choosing the users"
LangString ModeTitle ${LANG_GERMAN} "Auswahl der Benutzer"
LangString ModeSubtitle ${LANG_ENGLISH} "Install for every user of this computer, or for \
yourself only."
LangString ModeSubtitle ${LANG_GERMAN} "Installation für alle Benutzer dieses Computers oder \
nur für Sie."
LangString ModeText ${LANG_ENGLISH} "The lighting programs of every user find plug-ins \
installed for all users; that needs an administrator. Installed for yourself only, they go to \
your own programs folder, and only your programs see them."
LangString ModeText ${LANG_GERMAN} "Für alle Benutzer installierte Plug-ins finden die \
Lichtsteuerprogramme aller Benutzer; dazu sind Administratorrechte nötig. Nur für Sie \
installiert, kommen sie in Ihren eigenen Programmordner, und nur Ihre Programme sehen sie."
LangString ModeAll ${LANG_ENGLISH} "For &all users of this computer (administrator)"
LangString ModeAll ${LANG_GERMAN} "Für &alle Benutzer dieses Computers (Administrator)"
LangString ModeMe ${LANG_ENGLISH} "For &me only"
LangString ModeMe ${LANG_GERMAN} "Nur für &mich"

LangString FolderTitle ${LANG_ENGLISH} "Choosing the folder"
LangString FolderTitle ${LANG_GERMAN} "Auswahl des Ordners"
LangString FolderSubtitle ${LANG_ENGLISH} "The folder for the plug-ins, the user guides and \
the tools."
LangString FolderSubtitle ${LANG_GERMAN} "Der Ordner für die Plug-ins, die Benutzerhandbücher \
und die Werkzeuge."
LangString FolderText ${LANG_ENGLISH} "The plug-ins go into this folder: win32 for 32-bit \
lighting programs and, on 64-bit Windows, win64 for 64-bit ones. To use another folder, for \
example your lighting program's plug-in folder, choose Browse."
LangString FolderText ${LANG_GERMAN} "Die Plug-ins kommen in diesen Ordner: win32 für \
32-Bit-Lichtsteuerprogramme und unter 64-Bit-Windows win64 für 64-Bit-Programme. Für einen \
anderen Ordner, etwa den Plug-in-Ordner Ihres Lichtsteuerprogramms, klicken Sie auf \
Durchsuchen."
LangString FolderLabel ${LANG_ENGLISH} "Folder for the plug-ins"
LangString FolderLabel ${LANG_GERMAN} "Ordner für die Plug-ins"

LangString InstallingTitle ${LANG_ENGLISH} "Installing the plug-ins"
LangString InstallingTitle ${LANG_GERMAN} "Installation der Plug-ins"
LangString InstallingSubtitle ${LANG_ENGLISH} "The files are copied and the plug-ins \
registered with Windows."
LangString InstallingSubtitle ${LANG_GERMAN} "Die Dateien werden kopiert und die Plug-ins bei \
Windows registriert."
LangString InstalledTitle ${LANG_ENGLISH} "The plug-ins are installed"
LangString InstalledTitle ${LANG_GERMAN} "Die Plug-ins sind installiert"
LangString InstalledSubtitle ${LANG_ENGLISH} "They are registered with Windows."
LangString InstalledSubtitle ${LANG_GERMAN} "Sie sind bei Windows registriert."
LangString StoppedTitle ${LANG_ENGLISH} "The installation was stopped"
LangString StoppedTitle ${LANG_GERMAN} "Die Installation wurde abgebrochen"
LangString StoppedSubtitle ${LANG_ENGLISH} "The message above says why."
LangString StoppedSubtitle ${LANG_GERMAN} "Die Meldung oben nennt den Grund."

LangString FinishTitle ${LANG_ENGLISH} "The ${PRODUCT} are installed"
LangString FinishTitle ${LANG_GERMAN} "Die ${PRODUCT} sind installiert"
LangString FinishText ${LANG_ENGLISH} "What to do next: open your lighting program and choose \
the plug-in in its output settings: Scenara.out (Scenara Interface) for DMX over the network, or \
Veltrano.out (Veltrano Universaltreiber) for a DMX interface in this PC. If the program was \
running, start it again.$\r$\n$\r$\nTo try the plug-ins first, or to watch what the network \
plug-in sends, use the Start menu, folder $\"${PRODUCT}$\".$\r$\n$\r$\nThe plug-ins are in \
$INSTDIR. Your plug-in settings stay as they were: Windows keeps them in the registry of each \
user, under ${SETTINGS_KEY}."
LangString FinishText ${LANG_GERMAN} "So geht es weiter: Öffnen Sie Ihr Lichtsteuerprogramm \
und wählen Sie in seinen Ausgabe-Einstellungen das Plug-in: Scenara.out (Scenara Interface) für \
DMX über das Netzwerk oder Veltrano.out (Veltrano Universaltreiber) für ein DMX-Interface in \
diesem PC. Lief das Programm schon, starten Sie es neu.$\r$\n$\r$\nZum Ausprobieren der \
Plug-ins oder um zu sehen, was das Netzwerk-Plug-in sendet, nutzen Sie das Startmenü, Ordner \
„${PRODUCT}“.$\r$\n$\r$\nDie Plug-ins liegen in $INSTDIR. Ihre Plug-in-Einstellungen bleiben, \
wie sie waren: Windows bewahrt sie in der Registrierung jedes Benutzers auf, unter \
${SETTINGS_KEY}."
LangString OpenGuide ${LANG_ENGLISH} "Open the user guide"
LangString OpenGuide ${LANG_GERMAN} "Benutzerhandbuch öffnen"

LangString LinkTryNetwork ${LANG_ENGLISH} "${LINK_TRY_NETWORK_EN}"
LangString LinkTryNetwork ${LANG_GERMAN} "${LINK_TRY_NETWORK_DE}"
LangString LinkWatchNetwork ${LANG_ENGLISH} "${LINK_WATCH_NETWORK_EN}"
LangString LinkWatchNetwork ${LANG_GERMAN} "${LINK_WATCH_NETWORK_DE}"
LangString LinkTryInterface ${LANG_ENGLISH} "${LINK_TRY_INTERFACE_EN}"
LangString LinkTryInterface ${LANG_GERMAN} "${LINK_TRY_INTERFACE_DE}"
LangString LinkUninstall ${LANG_ENGLISH} "${LINK_UNINSTALL_EN}"
LangString LinkUninstall ${LANG_GERMAN} "${LINK_UNINSTALL_DE}"

LangString NeedsAdmin ${LANG_ENGLISH} "Installing for all users needs an administrator's \
rights. Run the setup as administrator, or install for yourself only (/CURRENTUSER)."
LangString NeedsAdmin ${LANG_GERMAN} "Die Installation für alle Benutzer erfordert \
Administratorrechte. Starten Sie das Setup als Administrator, oder installieren Sie nur für sich \
selbst (/CURRENTUSER)."
LangString FolderNotFull ${LANG_ENGLISH} "$Folder cannot be used: it is not a full path, such \
as C:\Lighting\Plug-ins."
LangString FolderNotFull ${LANG_GERMAN} "$Folder kann nicht verwendet werden: Es ist kein \
vollständiger Pfad wie C:\Licht\Plug-ins."
LangString FolderInvalid ${LANG_ENGLISH} "$Folder cannot be used: a folder's name cannot hold \
the character $R1."
LangString FolderInvalid ${LANG_GERMAN} "$Folder kann nicht verwendet werden: Der Name eines \
Ordners kann das Zeichen $R1 nicht enthalten."
LangString FolderIsFile ${LANG_ENGLISH} "$Folder cannot be used: $R1 is a file, not a folder."
LangString FolderIsFile ${LANG_GERMAN} "$Folder kann nicht verwendet werden: $R1 ist eine \
Datei, kein Ordner."
LangString FolderNoDrive ${LANG_ENGLISH} "$Folder cannot be used: there is no drive $R1."
LangString FolderNoDrive ${LANG_GERMAN} "$Folder kann nicht verwendet werden: Es gibt kein \
Laufwerk $R1."
LangString FolderTooLong ${LANG_ENGLISH} "$Folder cannot be used: its name is too long. The \
path of $R1 in it would have $R2 characters, and Windows takes at most ${MAX_FILE_PATH}. Choose \
a shorter folder."
LangString FolderTooLong ${LANG_GERMAN} "$Folder kann nicht verwendet werden: Der Name ist zu \
lang. Der Pfad von $R1 darin hätte $R2 Zeichen, Windows nimmt höchstens ${MAX_FILE_PATH}. Wählen \
Sie einen kürzeren Ordner."
LangString FolderNotWritable ${LANG_ENGLISH} "The setup cannot write to $Folder. Choose another \
folder, or run the setup as administrator."
LangString FolderNotWritable ${LANG_GERMAN} "Das Setup kann nicht in $Folder schreiben. Wählen \
Sie einen anderen Ordner, oder starten Sie das Setup als Administrator."
LangString FolderNoSpace ${LANG_ENGLISH} "There is not enough free space for the plug-ins on \
the drive of $INSTDIR."
LangString FolderNoSpace ${LANG_GERMAN} "Auf dem Laufwerk von $INSTDIR ist nicht genug Platz für \
die Plug-ins frei."
LangString RemovingEarlier ${LANG_ENGLISH} "Removing the installed version $2 from $1"
LangString RemovingEarlier ${LANG_GERMAN} "Die installierte Version $2 wird aus $1 entfernt"
LangString EarlierFailed ${LANG_ENGLISH} "The installed version $2 in $1 could not be removed \
(status $0). Nothing was changed by this setup."
LangString EarlierFailed ${LANG_GERMAN} "Die installierte Version $2 in $1 konnte nicht entfernt \
werden (Status $0). Dieses Setup hat nichts verändert."
LangString Registering ${LANG_ENGLISH} "Registering $R1"
LangString Registering ${LANG_GERMAN} "$R1 wird registriert"
LangString RegistrationFailed ${LANG_ENGLISH} "$R1 could not be registered (regsvr32 status \
$0). The installation was stopped and undone: nothing of ${PRODUCT} ${DMX_VERSION} is \
installed."
LangString RegistrationFailed ${LANG_GERMAN} "$R1 konnte nicht registriert werden \
(regsvr32-Status $0). Die Installation wurde abgebrochen und rückgängig gemacht: Von ${PRODUCT} \
${DMX_VERSION} ist nichts installiert."
LangString ReplacedRemoved ${LANG_ENGLISH} " The version $Replaced installed before was removed \
first; its setup installs it again."
LangString ReplacedRemoved ${LANG_GERMAN} " Die zuvor installierte Version $Replaced wurde \
vorher entfernt; ihr Setup installiert sie wieder."

; ---- Installer ----

Function .onInit
  Delete "${LOG_FILE}"
  ; /D= as given: the folder NSIS sets drops a folder it finds unusable (then the default one
  ; would be used without a word), and this setup says why instead.
  StrCpy $FolderGiven 0
  System::Call 'kernel32::GetCommandLineW() t .r0'
  StrLen $1 $0
  ${DoWhile} $1 > 0
    IntOp $1 $1 - 1
    StrCpy $2 $0 4 $1
    ${If} $2 == " /D="
      IntOp $1 $1 + 4
      StrCpy $Folder $0 "" $1
      StrCpy $INSTDIR $Folder
      StrCpy $FolderGiven 1
      ${ExitDo}
    ${EndIf}
  ${Loop}

  ; The language first, so that every message after it speaks it.
  Call ReadLanguageOption
  ${If} $0 == 0
  ${AndIfNot} ${Silent}
    LangDLL::LangDialog "Setup language / Sprache des Setups" \
      "Choose the language of the setup.$\r$\nWählen Sie die Sprache des Setups." \
      AC ${MUI_LANGDLL_LANGUAGES_CP} ""
    Pop $0
    ${If} $0 == "cancel"
      SetErrorLevel ${EXIT_CANCELLED}
      Quit
    ${EndIf}
    StrCpy $LANGUAGE $0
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
      StrCpy $Failure "$(NeedsAdmin)"
      !insertmacro RefuseAndQuit ${EXIT_REFUSED}
    ${EndIf}
    StrCpy $AllUsers 1
  ${EndIf}
  Call ApplyMode

  ; Without pages, the folder is checked here, before anything changes.
  ${If} ${Silent}
    ${If} $FolderGiven == 0
      StrCpy $Folder $INSTDIR
    ${EndIf}
    Call CheckFolder
    ${If} $Failure != ""
      !insertmacro RefuseAndQuit ${EXIT_FOLDER}
    ${EndIf}
  ${EndIf}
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
  !insertmacro MUI_HEADER_TEXT "$(ModeTitle)" "$(ModeSubtitle)"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 36u "$(ModeText)"
  Pop $0
  ${NSD_CreateRadioButton} 10u 44u 100% 12u "$(ModeAll)"
  Pop $ModeAllUsers
  ${NSD_CreateRadioButton} 10u 60u 100% 12u "$(ModeMe)"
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

; $Failure says why $Folder cannot be used, or is empty: not a full path, a character no name
; takes, a file on the way to it, a drive that is not there, a file path in it longer than
; Windows takes, or a place this program cannot write to. The check leaves nothing behind.
Function CheckFolder
  StrCpy $Failure ""
  StrCpy $R0 $Folder 1 1
  StrCpy $R1 $Folder 1 2
  StrCpy $R2 $Folder 2
  ${If} $R0 == ":"
  ${AndIf} $R1 == "\"
    StrCpy $R3 3
  ${ElseIf} $R2 == "\\"
    StrCpy $R3 2
  ${Else}
    StrCpy $Failure "$(FolderNotFull)"
    Return
  ${EndIf}
  StrLen $R4 $Folder
  ${DoWhile} $R3 < $R4
    StrCpy $R1 $Folder 1 $R3
    ${If} $R1 == "<"
    ${OrIf} $R1 == ">"
    ${OrIf} $R1 == ":"
    ${OrIf} $R1 == '"'
    ${OrIf} $R1 == "/"
    ${OrIf} $R1 == "|"
    ${OrIf} $R1 == "?"
    ${OrIf} $R1 == "*"
      StrCpy $Failure "$(FolderInvalid)"
      Return
    ${EndIf}
    IntOp $R3 $R3 + 1
  ${Loop}

  StrCpy $R1 "${DMX_LONGEST_PATH}"
  StrLen $R2 "$Folder\$R1"
  ${If} $R2 > ${MAX_FILE_PATH}
    StrCpy $Failure "$(FolderTooLong)"
    Return
  ${EndIf}

  ; From the folder up to the nearest one that is there.
  StrCpy $R1 $Folder
  ${Do}
    ${If} ${FileExists} "$R1\*.*"
      ${ExitDo}
    ${EndIf}
    ${If} ${FileExists} "$R1"
      StrCpy $Failure "$(FolderIsFile)"
      Return
    ${EndIf}
    ${GetParent} $R1 $R2
    ${If} $R2 == ""
      StrCpy $Failure "$(FolderNoDrive)"
      Return
    ${EndIf}
    StrCpy $R1 $R2
  ${Loop}

  ; A file made there and removed again (at a drive's top, in its root folder).
  StrCpy $R2 $R1 "" -1
  ${If} $R2 == ":"
    StrCpy $R1 "$R1\"
  ${EndIf}
  ClearErrors
  GetTempFileName $R2 $R1
  ${If} ${Errors}
  ${OrIf} $R2 == ""
  ${OrIfNot} ${FileExists} $R2
    StrCpy $Failure "$(FolderNotWritable)"
    Return
  ${EndIf}
  Delete $R2
FunctionEnd

Function FolderPageLeave
  ; The folder as typed.
  FindWindow $0 "#32770" "" $HWNDPARENT
  GetDlgItem $0 $0 1019
  ${NSD_GetText} $0 $Folder
  Call CheckFolder
  ${If} $Failure == ""
    GetInstDirError $0
    ${If} $0 == 2
      StrCpy $Failure "$(FolderNoSpace)"
    ${EndIf}
  ${EndIf}
  ${If} $Failure != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "$Failure"
    Abort
  ${EndIf}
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
  DetailPrint "$(RemovingEarlier)"
  ; Copied out first: run in place it could not remove itself.
  InitPluginsDir
  CopyFiles /SILENT "$1\${UNINSTALLER}" "$PLUGINSDIR\earlier-${UNINSTALLER}"
  StrCpy $0 ""
  ClearErrors
  ExecWait '"$PLUGINSDIR\earlier-${UNINSTALLER}" /S _?=$1' $0
  ${If} ${Errors}
  ${OrIf} $0 != 0
    StrCpy $Failure "$(EarlierFailed)"
    !insertmacro ReportFailure
    SetErrorLevel ${EXIT_EARLIER_VERSION}
    Abort
  ${EndIf}
  Delete "$PLUGINSDIR\earlier-${UNINSTALLER}"
  Delete "$1\${UNINSTALLER}"
  RMDir "$1"
  StrCpy $Replaced $2
FunctionEnd

; Registers FILE with regsvr32 of BITS; on failure undoes the whole installation and stops.
!macro Register BITS FILE
  StrCpy $R1 "${FILE}"
  DetailPrint "$(Registering)"
  !insertmacro Regsvr32 ${BITS} $R8 "${FILE}"
  ${If} $0 != 0
    StrCpy $R1 "${FILE}"
    StrCpy $Failure "$(RegistrationFailed)"
    ${If} $Replaced != ""
      StrCpy $Failure "$Failure$(ReplacedRemoved)"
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
  !insertmacro RemoveStartMenu
  Delete "$INSTDIR\${UNINSTALLER}"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  RMDir "$INSTDIR"
FunctionEnd

Function CreateStartMenu
  CreateDirectory "${START_MENU}"
  SetOutPath "$INSTDIR"
  !ifdef HAS_GUIDE_EN
    CreateShortCut "${START_MENU}\${LINK_GUIDE_EN}.lnk" "$INSTDIR\${GUIDE_EN}"
  !endif
  !ifdef HAS_GUIDE_DE
    CreateShortCut "${START_MENU}\${LINK_GUIDE_DE}.lnk" "$INSTDIR\${GUIDE_DE}"
  !endif
  CreateShortCut "${START_MENU}\$(LinkUninstall).lnk" "$INSTDIR\${UNINSTALLER}"
  ; The samples start in the tools folder.
  SetOutPath "$INSTDIR\tools"
  CreateShortCut "${START_MENU}\$(LinkTryNetwork).lnk" "$INSTDIR\${TRY_NETWORK}"
  !ifdef HAS_WATCH
    CreateShortCut "${START_MENU}\$(LinkWatchNetwork).lnk" "$INSTDIR\${WATCH_NETWORK}"
  !endif
  CreateShortCut "${START_MENU}\$(LinkTryInterface).lnk" "$INSTDIR\${TRY_INTERFACE}"
  SetOutPath "$INSTDIR"
FunctionEnd

; The guide of the setup's language.
Function OpenGuide
  ${If} $LANGUAGE == ${LANG_GERMAN}
    ExecShell "open" "$INSTDIR\${GUIDE_DE}"
  ${Else}
    ExecShell "open" "$INSTDIR\${GUIDE_EN}"
  ${EndIf}
FunctionEnd

Section "Plug-ins" SecPlugins
  SectionIn RO
  ; The plug-ins here and those of an earlier version elsewhere, before anything changes.
  StrCpy $0 $INSTDIR
  Call CheckPluginsFree
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} $0 != $INSTDIR
    Call CheckPluginsFree
  ${EndIf}
  Call RemoveEarlierVersion

  SetOutPath "$INSTDIR\win32"
  File "${DMX_STAGE32}/Veltrano.out.dll"
  File "${DMX_STAGE32}/Scenara.out.dll"
  ${If} ${RunningX64}
    SetOutPath "$INSTDIR\win64"
    File "${DMX_STAGE64}/Veltrano.out.dll"
    File "${DMX_STAGE64}/Scenara.out.dll"
  ${EndIf}
  !include "${FILES_INSTALL}"
  SetOutPath "$INSTDIR"
  File "/oname=${UNINSTALLER}" "${UNINSTALLER_FILE}"
  Call WriteUninstallEntry

  !insertmacro RegistrationArguments
  !insertmacro Register 32 "$INSTDIR\win32\Veltrano.out.dll"
  !insertmacro Register 32 "$INSTDIR\win32\Scenara.out.dll"
  ${If} ${RunningX64}
    !insertmacro Register 64 "$INSTDIR\win64\Veltrano.out.dll"
    !insertmacro Register 64 "$INSTDIR\win64\Scenara.out.dll"
  ${EndIf}
  Call CreateStartMenu
SectionEnd

; The entry in the installed programs, written before the first registration: a setup stopped
; after it (the computer switched off, say) leaves an installation its uninstaller removes.
Function WriteUninstallEntry
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${DMX_VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${UNINSTALLER},0"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ; The uninstaller speaks the language the setup ran in.
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "Language" $LANGUAGE
  ; Kilobytes, of the files of both bitnesses.
  SectionGetSize ${SecPlugins} $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
FunctionEnd
