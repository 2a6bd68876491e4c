; The Windows installer of Tolvane CAN: Tolvane_CAN_Setup_<version>.exe.
; Installs for the current user only, without administrator rights, under
; %LOCALAPPDATA%\Programs\Tolvane CAN, with a Start-menu entry and an uninstaller registered for the
; user. The data folder (%LOCALAPPDATA%\Tolvane_CAN) is the program's own and is never touched.
;   /S                   installs silently
;   /CLOSEAPPLICATIONS   asks a running Tolvane CAN to close and waits for it (the update flow)
;   /ADDTOPATH           puts the folder, with the command lines, on the user's PATH (a page
;                        offers it, unchecked, when the installer is not silent)
;   /D=<folder>          installs there (last, unquoted); otherwise where the installed copy is
;                        (its uninstall entry), else into the default folder
; A file that is in use and cannot be replaced stops the installation before anything changes.
; Explorer offers "Open with Tolvane CAN" for .asc, .blf and .dbc files (for the user, without
; taking over the default application).
;
; makensis -DVERSION=<version> -DSTAGE=<folder of the built program> -DFILES=<file list> -DOUTFILE=<exe>
;          -DPUBLISHER=<maker> -DCOPYRIGHT=<copyright line> [-DSIGN=<command signing the file %1>]
; The file list names every installed file once, relative to STAGE and to the installation folder:
; `${InstalledFile} "assets\tolvane_can.ico"` lines (CMake writes it from the build).

Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma
ManifestDPIAware true
!ifdef SIGN
  ; The uninstaller, then the installer, each signed once complete.
  !uninstfinalize '${SIGN}' = 0
  !finalize '${SIGN}' = 0
!endif

!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh
!include MUI2.nsh
!include nsDialogs.nsh
!include StrFunc.nsh

!define PRODUCT "Tolvane CAN"
!define PROGRAM "tolvane-can.exe"
!define WINDOW_CLASS "RuzedeApp"  ; the running program's close-request window
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tolvane CAN"
!define CLOSE_WAIT_TENTHS 300  ; how long a closing program may take: 30 s
!define ENVIRONMENT_KEY "Environment"  ; the user's own variables, PATH among them
!define OPEN_VERB "TolvaneCAN"  ; the Explorer verb "Open with Tolvane CAN"

${StrStr}
${UnStrRep}

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; An update goes where the installed copy is, even in a folder of the user's choosing.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
Icon "${STAGE}\assets\tolvane_can.ico"
UninstallIcon "${STAGE}\assets\tolvane_can.ico"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${STAGE}\assets\tolvane_can.ico"
!define MUI_UNICON "${STAGE}\assets\tolvane_can.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM}"
!insertmacro MUI_PAGE_DIRECTORY
Page custom CommandLinePage CommandLinePageLeave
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
LangString FileNotRemovable ${LANG_SIMPCHINESE} "文件正在使用，无法删除：$\r$\n$R9$\r$\n请关闭 ${PRODUCT} 后重试。未删除任何文件。"
LangString FileNotRemovable ${LANG_ENGLISH} "A file is in use and cannot be removed:$\r$\n$R9$\r$\nClose ${PRODUCT} and try again. Nothing was removed."
LangString FileNotRemovable ${LANG_JAPANESE} "ファイルが使用中のため削除できません:$\r$\n$R9$\r$\n${PRODUCT} を終了してからやり直してください。何も削除されていません。"
LangString FileNotRemovable ${LANG_KOREAN} "파일이 사용 중이어서 제거할 수 없습니다:$\r$\n$R9$\r$\n${PRODUCT}을(를) 닫고 다시 시도하십시오. 아무것도 제거되지 않았습니다."
LangString CommandLineTitle ${LANG_SIMPCHINESE} "命令行"
LangString CommandLineTitle ${LANG_ENGLISH} "Command lines"
LangString CommandLineTitle ${LANG_JAPANESE} "コマンドライン"
LangString CommandLineTitle ${LANG_KOREAN} "명령줄"
LangString CommandLineSubtitle ${LANG_SIMPCHINESE} "tolvane-can-cli.exe 和 tolvane-can-convert.exe 安装在程序旁边。"
LangString CommandLineSubtitle ${LANG_ENGLISH} "tolvane-can-cli.exe and tolvane-can-convert.exe are installed beside the program."
LangString CommandLineSubtitle ${LANG_JAPANESE} "tolvane-can-cli.exe と tolvane-can-convert.exe はプログラムと同じフォルダーにインストールされます。"
LangString CommandLineSubtitle ${LANG_KOREAN} "tolvane-can-cli.exe와 tolvane-can-convert.exe는 프로그램과 같은 폴더에 설치됩니다."
LangString AddToPath ${LANG_SIMPCHINESE} "将程序文件夹添加到当前用户的 PATH，以便在任意命令提示符中运行命令行"
LangString AddToPath ${LANG_ENGLISH} "Add the program folder to my PATH, to run the command lines from any command prompt"
LangString AddToPath ${LANG_JAPANESE} "プログラムのフォルダーをユーザーの PATH に追加し、どのコマンド プロンプトからでもコマンドラインを実行できるようにする"
LangString AddToPath ${LANG_KOREAN} "프로그램 폴더를 내 PATH에 추가하여 어느 명령 프롬프트에서나 명령줄을 실행"
LangString AddToPathNote ${LANG_SIMPCHINESE} "仅对当前用户生效；卸载时会从 PATH 中删除该文件夹。"
LangString AddToPathNote ${LANG_ENGLISH} "For your user account only; uninstalling removes the folder from PATH again."
LangString AddToPathNote ${LANG_JAPANESE} "現在のユーザーのみに適用され、アンインストール時に PATH から削除されます。"
LangString AddToPathNote ${LANG_KOREAN} "현재 사용자에게만 적용되며, 제거하면 PATH에서 다시 삭제됩니다."
LangString PathTooLong ${LANG_SIMPCHINESE} "PATH 过长，无法安全修改，未做更改。请手动添加：$INSTDIR"
LangString PathTooLong ${LANG_ENGLISH} "PATH is too long to change safely and was left as it is. Add this folder by hand: $INSTDIR"
LangString PathTooLong ${LANG_JAPANESE} "PATH が長すぎるため安全に変更できず、変更していません。次のフォルダーを手動で追加してください: $INSTDIR"
LangString PathTooLong ${LANG_KOREAN} "PATH가 너무 길어 안전하게 바꿀 수 없으므로 그대로 두었습니다. 이 폴더를 직접 추가하십시오: $INSTDIR"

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

; Explorer's verb on one file type, and the program's entry in "Open with".
!macro RegisterOpenWith extension
  WriteRegStr HKCU "Software\Classes\SystemFileAssociations\${extension}\shell\${OPEN_VERB}" "" "Open with ${PRODUCT}"
  WriteRegStr HKCU "Software\Classes\SystemFileAssociations\${extension}\shell\${OPEN_VERB}" "Icon" '"$INSTDIR\${PROGRAM}",0'
  WriteRegStr HKCU "Software\Classes\SystemFileAssociations\${extension}\shell\${OPEN_VERB}\command" "" '"$INSTDIR\${PROGRAM}" "%1"'
  WriteRegStr HKCU "Software\Classes\Applications\${PROGRAM}\SupportedTypes" "${extension}" ""
!macroend
!macro UnregisterOpenWith extension
  DeleteRegKey HKCU "Software\Classes\SystemFileAssociations\${extension}\shell\${OPEN_VERB}"
!macroend

Var close_running  ; "1" with /CLOSEAPPLICATIONS
Var add_to_path  ; "1" with /ADDTOPATH or the page's box checked
Var path_box

Function .onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/CLOSEAPPLICATIONS" $R1
  ${IfNot} ${Errors}
    StrCpy $close_running "1"
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/ADDTOPATH" $R1
  ${IfNot} ${Errors}
    StrCpy $add_to_path "1"
  ${EndIf}
FunctionEnd

Function CommandLinePage
  !insertmacro MUI_HEADER_TEXT "$(CommandLineTitle)" "$(CommandLineSubtitle)"
  nsDialogs::Create 1018
  Pop $R0
  ${NSD_CreateCheckbox} 0 0 100% 30u "$(AddToPath)"
  Pop $path_box
  ${If} $add_to_path == "1"
    ${NSD_Check} $path_box
  ${EndIf}
  ${NSD_CreateLabel} 12u 34u -12u 24u "$(AddToPathNote)"
  Pop $R0
  ${NSD_CreateLabel} 12u 62u -12u 12u "$INSTDIR"
  Pop $R0
  nsDialogs::Show
FunctionEnd

Function CommandLinePageLeave
  ${NSD_GetState} $path_box $R0
  ${If} $R0 == ${BST_CHECKED}
    StrCpy $add_to_path "1"
  ${Else}
    StrCpy $add_to_path ""
  ${EndIf}
FunctionEnd

; $R0: the user's PATH exactly as stored. NSIS strings hold ${NSIS_MAX_STRLEN} characters; a
; longer value reads as an error, and an error with a value there means "leave it alone".
; Sets the error flag when PATH must not be changed.
!macro ReadUserPath prefix
Function ${prefix}ReadUserPath
  ClearErrors
  ReadRegStr $R0 HKCU "${ENVIRONMENT_KEY}" "Path"
  ${IfNot} ${Errors}
    Return
  ${EndIf}
  StrCpy $R0 ""
  StrCpy $R1 0
  ${Do}  ; no value at all is an empty PATH; one that could not be read is not
    ClearErrors
    EnumRegValue $R2 HKCU "${ENVIRONMENT_KEY}" $R1
    ${If} ${Errors}
    ${OrIf} $R2 == ""
      ClearErrors
      Return
    ${EndIf}
    ${If} $R2 == "Path"
      SetErrors
      Return
    ${EndIf}
    IntOp $R1 $R1 + 1
  ${Loop}
FunctionEnd
!macroend
!insertmacro ReadUserPath ""
!insertmacro ReadUserPath "un."

; Puts $INSTDIR at the end of the user's PATH unless it is there already; marks in the uninstall
; entry that the uninstaller takes it away again.
Function AddToUserPath
  Call ReadUserPath
  ${If} ${Errors}
    MessageBox MB_ICONEXCLAMATION|MB_OK "$(PathTooLong)" /SD IDOK
    Return
  ${EndIf}
  ${StrStr} $R1 ";$R0;" ";$INSTDIR;"
  ${If} $R1 != ""
    Return  ; there already: the user's own entry, which stays
  ${EndIf}
  StrLen $R1 "$R0;$INSTDIR"
  ${If} $R1 >= ${NSIS_MAX_STRLEN}
    MessageBox MB_ICONEXCLAMATION|MB_OK "$(PathTooLong)" /SD IDOK
    Return
  ${EndIf}
  StrCpy $R1 $R0 "" -1
  ${If} $R0 == ""
    StrCpy $R0 "$INSTDIR"
  ${ElseIf} $R1 == ";"
    StrCpy $R0 "$R0$INSTDIR"
  ${Else}
    StrCpy $R0 "$R0;$INSTDIR"
  ${EndIf}
  WriteRegExpandStr HKCU "${ENVIRONMENT_KEY}" "Path" "$R0"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "AddedToPath" 1
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=1000
FunctionEnd

Function un.RemoveFromUserPath
  ReadRegDWORD $R0 HKCU "${UNINSTALL_KEY}" "AddedToPath"
  ${If} $R0 != 1
    Return
  ${EndIf}
  Call un.ReadUserPath
  ${If} ${Errors}
    Return
  ${EndIf}
  ${UnStrRep} $R1 ";$R0;" ";$INSTDIR;" ";"
  StrCpy $R1 $R1 "" 1  ; the separators added around it
  StrCpy $R1 $R1 -1
  ${If} $R1 == $R0
    Return
  ${ElseIf} $R1 == ""
    DeleteRegValue HKCU "${ENVIRONMENT_KEY}" "Path"
  ${Else}
    WriteRegExpandStr HKCU "${ENVIRONMENT_KEY}" "Path" "$R1"
  ${EndIf}
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=1000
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
!macro CheckReplaceableFunction prefix message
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
  MessageBox MB_ICONSTOP|MB_OK "$(${message})" /SD IDOK
  SetErrorLevel 5  ; ERROR_ACCESS_DENIED: the files stay as they were
  Quit
FunctionEnd
!macroend
!insertmacro CheckReplaceableFunction "" FileInUse
!insertmacro CheckReplaceableFunction "un." FileNotRemovable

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
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $R0 $R1 $R2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $R0
  ${If} $add_to_path == "1"
    Call AddToUserPath
  ${EndIf}
  !insertmacro RegisterOpenWith ".asc"
  !insertmacro RegisterOpenWith ".blf"
  !insertmacro RegisterOpenWith ".dbc"
  WriteRegStr HKCU "Software\Classes\Applications\${PROGRAM}" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr HKCU "Software\Classes\Applications\${PROGRAM}\shell\open\command" "" '"$INSTDIR\${PROGRAM}" "%1"'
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
  Call un.RemoveFromUserPath
  !insertmacro UnregisterOpenWith ".asc"
  !insertmacro UnregisterOpenWith ".blf"
  !insertmacro UnregisterOpenWith ".dbc"
  DeleteRegKey HKCU "Software\Classes\Applications\${PROGRAM}"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR\assets"
  RMDir "$INSTDIR\translations"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
