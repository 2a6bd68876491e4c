; The Windows installer of Tolvane CAN: Tolvane_CAN_Setup_<version>.exe.
; Installs for the current user only, without administrator rights, under
; %LOCALAPPDATA%\Programs\Tolvane CAN, with a Start-menu entry and an uninstaller registered for the
; user. The data folder (%LOCALAPPDATA%\Tolvane_CAN) is the program's own and is never touched.
;   /S                   installs silently
;   /CLOSEAPPLICATIONS   asks a running Tolvane CAN to close and waits for it (the update flow)
; A file that is in use and cannot be replaced stops the installation before anything changes.
;
; makensis -DVERSION=<version> -DSTAGE=<folder of the built program> -DFILES=<file list> -DOUTFILE=<exe>
; The file list names every installed file once, relative to STAGE and to the installation folder:
; `${InstalledFile} "assets\tolvane_can.ico"` lines (CMake writes it from the build).

Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma
ManifestDPIAware true

!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh
!include MUI2.nsh

!define PRODUCT "Tolvane CAN"
!define PROGRAM "tolvane-can.exe"
!define WINDOW_CLASS "RuzedeApp"  ; the running program's close-request window
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tolvane CAN"
!define CLOSE_WAIT_TENTHS 300  ; how long a closing program may take: 30 s

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
Icon "${STAGE}\assets\tolvane_can.ico"
UninstallIcon "${STAGE}\assets\tolvane_can.ico"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} Setup"

!define MUI_ICON "${STAGE}\assets\tolvane_can.ico"
!define MUI_UNICON "${STAGE}\assets\tolvane_can.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The window's languages; Windows' own language picks one, Simplified Chinese otherwise.
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "Korean"

LangString FileInUse ${LANG_SIMPCHINESE} "文件正在使用，无法替换：$\r$\n$R9$\r$\n请关闭 ${PRODUCT} 后重试。未做任何更改。"
LangString FileInUse ${LANG_ENGLISH} "A file is in use and cannot be replaced:$\r$\n$R9$\r$\nClose ${PRODUCT} and try again. Nothing was changed."
LangString FileInUse ${LANG_JAPANESE} "ファイルが使用中のため置き換えられません:$\r$\n$R9$\r$\n${PRODUCT} を終了してからやり直してください。何も変更されていません。"
LangString FileInUse ${LANG_KOREAN} "파일이 사용 중이어서 바꿀 수 없습니다:$\r$\n$R9$\r$\n${PRODUCT}을(를) 닫고 다시 시도하십시오. 아무것도 변경되지 않았습니다."

; Every file of the installation, once: the list is read three times with ${InstalledFile}
; meaning "check it can be replaced", "install it" and "remove it".
!macro CheckReplaceable prefix relative
  StrCpy $R9 "$INSTDIR\${relative}"
  Call ${prefix}CheckReplaceable
!macroend
!macro InstallFile relative
  ${GetParent} "$INSTDIR\${relative}" $R0
  CreateDirectory "$R0"
  File "/oname=$INSTDIR\${relative}" "${STAGE}\${relative}"
!macroend
!macro RemoveFile relative
  Delete "$INSTDIR\${relative}"
!macroend

Var close_running  ; "1" with /CLOSEAPPLICATIONS

Function .onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/CLOSEAPPLICATIONS" $R1
  ${IfNot} ${Errors}
    StrCpy $close_running "1"
  ${EndIf}
FunctionEnd

; Sends WM_CLOSE to every running Tolvane CAN, then waits until none is left.
!macro CloseRunningPrograms prefix
Function ${prefix}CloseRunningPrograms
  StrCpy $R1 0
  ${Do}
    FindWindow $R1 "${WINDOW_CLASS}" "" 0 $R1
    ${If} $R1 = 0
      ${Break}
    ${EndIf}
    SendMessage $R1 ${WM_CLOSE} 0 0 /TIMEOUT=5000
  ${Loop}
  StrCpy $R2 0
  ${Do}
    FindWindow $R1 "${WINDOW_CLASS}"
    ${If} $R1 = 0
    ${OrIf} $R2 >= ${CLOSE_WAIT_TENTHS}
      ${Break}
    ${EndIf}
    Sleep 100
    IntOp $R2 $R2 + 1
  ${Loop}
FunctionEnd
!macroend
!insertmacro CloseRunningPrograms ""
!insertmacro CloseRunningPrograms "un."

; $R9: a file of the installation. Fails the whole run, before any change, when the file exists
; and cannot be opened for writing; a program that is closing gets the wait's time to end.
!macro CheckReplaceableFunction prefix
Function ${prefix}CheckReplaceable
  ${IfNot} ${FileExists} "$R9"
    Return
  ${EndIf}
  StrCpy $R2 0
  ${Do}
    ClearErrors
    FileOpen $R3 "$R9" a
    ${IfNot} ${Errors}
      FileClose $R3
      Return
    ${EndIf}
    ${If} $close_running != "1"
    ${OrIf} $R2 >= ${CLOSE_WAIT_TENTHS}
      ${Break}
    ${EndIf}
    Sleep 100
    IntOp $R2 $R2 + 1
  ${Loop}
  MessageBox MB_ICONSTOP|MB_OK "$(FileInUse)" /SD IDOK
  SetErrorLevel 5  ; ERROR_ACCESS_DENIED: the files stay as they were
  Quit
FunctionEnd
!macroend
!insertmacro CheckReplaceableFunction ""
!insertmacro CheckReplaceableFunction "un."

Section "${PRODUCT}"
  SetShellVarContext current
  ${If} $close_running == "1"
    Call CloseRunningPrograms
  ${EndIf}
  !define InstalledFile '!insertmacro CheckReplaceable ""'
  !include "${FILES}"
  ${InstalledFile} "uninstall.exe"
  !undef InstalledFile

  !define InstalledFile "!insertmacro InstallFile"
  !include "${FILES}"
  !undef InstalledFile
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $R0 $R1 $R2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $R0
SectionEnd

Function un.onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/CLOSEAPPLICATIONS" $R1
  ${IfNot} ${Errors}
    StrCpy $close_running "1"
  ${EndIf}
FunctionEnd

; Removes the program's own files only: whatever else is in its folder stays, and so does the
; data folder with the saved state, the log and downloaded installers.
Section "Uninstall"
  SetShellVarContext current
  ${If} $close_running == "1"
    Call un.CloseRunningPrograms
  ${EndIf}
  !define InstalledFile "!insertmacro CheckReplaceable un."
  !include "${FILES}"
  !undef InstalledFile
  !define InstalledFile "!insertmacro RemoveFile"
  !include "${FILES}"
  !undef InstalledFile
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR\assets"
  RMDir "$INSTDIR\translations"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
