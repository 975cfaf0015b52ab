; The Windows installer: per user into %LOCALAPPDATA%\Programs\Zelvo, without administrator
; rights, so that the program folder (the database, the operator's template, the self-updated
; program) belongs to the operator's own account. makensis is given DEPLOY (the program folder
; of the build), ICON, VERSION and OUTFILE (scripts/windows/build.sh).
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zelvo"

Name "Zelvo"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\Zelvo"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!include "LogicLib.nsh"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\German.nlf"

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${DEPLOY}\*.*"
  File "/oname=zelvo.ico" "${ICON}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Zelvo.lnk" "$INSTDIR\zelvo.exe" "" "$INSTDIR\zelvo.ico" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Zelvo"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zelvo.ico"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The program's files go; the database, the log and the operator's template stay unless the
; operator asks for them to go too (a silent uninstall keeps them).
Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Zelvo.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  Delete "$INSTDIR\zelvo.exe"
  Delete "$INSTDIR\zelvo.exe_moved"
  Delete "$INSTDIR\*.dll"
  Delete "$INSTDIR\qt.conf"
  Delete "$INSTDIR\zelvo.ico"
  RMDir /r "$INSTDIR\plugins"
  RMDir /r "$INSTDIR\translations"
  RMDir /r "$INSTDIR\.update-staging"
  Delete "$INSTDIR\uninstall.exe"
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
    "Auch die Datenbank, das Protokoll und die Druckvorlage von Zelvo löschen?" /SD IDNO IDNO keep
  RMDir /r "$INSTDIR"
  Goto done
keep:
  RMDir "$INSTDIR"
done:
SectionEnd
