; The NSIS installer. It installs for the current user only, into the user's own programs folder,
; with a Start-menu shortcut and an uninstall entry, and fetches the WebView2 runtime when it is
; missing. make-installers writes the definitions it reads (FACTS_NSH) from the configuration and
; runs makensis on this script; the values never appear here.
Unicode true
Target amd64-unicode
!include "${FACTS_NSH}"
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"

Name "${PRODUCT_NAME}"
OutFile "${OUT_FILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT_NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
!ifdef SIGN_FILE_SCRIPT
; The uninstaller that the installer writes is signed like the rest, as makensis makes it.
!uninstfinalize '"/bin/sh" "${SIGN_FILE_SCRIPT}" "%1"'
!endif
ManifestDPIAware true
BrandingText "${PRODUCT_NAME} ${VERSION}"

VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT_NAME} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE_NAME}"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetShellVarContext current
!if ${PERMIT_DOWNGRADE} == 0
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $0 != ""
    ${VersionCompare} "$0" "${VERSION}" $1
    ${If} $1 == 1
      MessageBox MB_ICONSTOP|MB_OK "${PRODUCT_NAME} $0 is installed, which is newer than ${VERSION}. Uninstall it first to install this version." /SD IDOK
      SetErrorLevel 3
      Quit
    ${EndIf}
  ${EndIf}
!endif
FunctionEnd

!if "${WEBVIEW2_MODE}" == "download"
; The runtime counts as installed when its update client records a version ("pv") other than
; 0.0.0.0, machine-wide (either registry view) or for this user. Answers 1 or 0 in $0.
!macro LindraCheckRuntimeVersion ROOT KEY
  ReadRegStr $1 ${ROOT} "${KEY}" "pv"
  ${If} $1 != ""
  ${AndIf} $1 != "0.0.0.0"
    StrCpy $0 1
  ${EndIf}
!macroend

Function WebView2RuntimeInstalled
  StrCpy $0 0
  !insertmacro LindraCheckRuntimeVersion HKLM "SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\Clients\${WEBVIEW2_CLIENT}"
  !insertmacro LindraCheckRuntimeVersion HKLM "SOFTWARE\Microsoft\EdgeUpdate\Clients\${WEBVIEW2_CLIENT}"
  !insertmacro LindraCheckRuntimeVersion HKCU "Software\Microsoft\EdgeUpdate\Clients\${WEBVIEW2_CLIENT}"
FunctionEnd

Function WebView2RuntimeMissing
  MessageBox MB_ICONSTOP|MB_OK "$0" /SD IDOK
  DetailPrint "$0"
  Abort "$0"
FunctionEnd

; Runs first, so that nothing is installed when the runtime can be neither found nor fetched.
Section "-WebView2 runtime"
  Call WebView2RuntimeInstalled
  ${If} $0 == 1
    DetailPrint "The Microsoft Edge WebView2 Runtime is installed."
    Return
  ${EndIf}

  InitPluginsDir
  StrCpy $2 "$PLUGINSDIR\MicrosoftEdgeWebview2Setup.exe"
  DetailPrint "Downloading the Microsoft Edge WebView2 Runtime installer from ${WEBVIEW2_BOOTSTRAPPER_URL}"
  ; NSIS's own downloader speaks no HTTPS: Windows's curl.exe (Windows 10 1803 and later) does,
  ; and PowerShell is the fall-back wherever curl.exe is missing or fails. Both keep to HTTPS,
  ; redirects included (CURL_OPTIONS; the script follows redirects itself).
  StrCpy $3 "not found"
  ${If} ${FileExists} "$SYSDIR\curl.exe"
    nsExec::ExecToLog `"$SYSDIR\curl.exe" ${CURL_OPTIONS} --output "$2" "${WEBVIEW2_BOOTSTRAPPER_URL}"`
    Pop $3
  ${EndIf}
  ${If} $3 != 0
  ${OrIfNot} ${FileExists} "$2"
    Delete "$2"
    ; The script reads the target path from the environment, so no path needs quoting for it.
    System::Call `kernel32::SetEnvironmentVariable(t "LINDRA_WEBVIEW2_SETUP", t "$2") i`
    StrCpy $4 "not found"
    ${If} ${FileExists} "$SYSDIR\WindowsPowerShell\v1.0\powershell.exe"
      File "/oname=$PLUGINSDIR\download-webview2.ps1" "${POWERSHELL_DOWNLOAD_FILE}"
      nsExec::ExecToLog `"$SYSDIR\WindowsPowerShell\v1.0\powershell.exe" -NoProfile -NonInteractive -ExecutionPolicy Bypass -File "$PLUGINSDIR\download-webview2.ps1"`
      Pop $4
    ${EndIf}
    ${If} $4 != 0
    ${OrIfNot} ${FileExists} "$2"
      Delete "$2"
      StrCpy $0 "${PRODUCT_NAME} needs the Microsoft Edge WebView2 Runtime, which is not installed, and its installer could not be downloaded over HTTPS from ${WEBVIEW2_BOOTSTRAPPER_URL} (curl.exe: $3, PowerShell: $4). Check the internet connection and run this setup again, or install the WebView2 Runtime from Microsoft first."
      Call WebView2RuntimeMissing
    ${EndIf}
  ${EndIf}

  ; Whatever arrived runs only with a valid Authenticode signature by Microsoft, as Windows's trust
  ; provider sees it (verify_bootstrapper.c), and the check starts it itself: it holds the file
  ; open against writes from the check until the bootstrapper has ended, since the folder is the
  ; user's and another process could otherwise swap the file in between. Anything else is deleted
  ; unrun.
  File "/oname=$PLUGINSDIR\verify-bootstrapper.exe" "${VERIFY_BOOTSTRAPPER_FILE}"
  DetailPrint "Installing the Microsoft Edge WebView2 Runtime"
  nsExec::ExecToLog `"$PLUGINSDIR\verify-bootstrapper.exe" --run "$2" "${WEBVIEW2_SETUP_ARGUMENTS}"`
  Pop $6
  ${If} $6 == 2
  ${OrIf} $6 == 3
  ${OrIf} $6 == 4
    Delete "$2"
    StrCpy $0 "${PRODUCT_NAME} needs the Microsoft Edge WebView2 Runtime, which is not installed. The installer downloaded from ${WEBVIEW2_BOOTSTRAPPER_URL} does not carry a valid signature by ${BOOTSTRAPPER_SIGNER} (check: $6), so it was deleted, not run. Run this setup again later, or install the WebView2 Runtime from Microsoft first."
    Call WebView2RuntimeMissing
  ${ElseIf} $6 != 0
    Delete "$2"
    StrCpy $0 "${PRODUCT_NAME} needs the Microsoft Edge WebView2 Runtime, and its installer failed to start or failed (check and run: $6; the details list says more). Install the WebView2 Runtime from Microsoft, then run this setup again."
    Call WebView2RuntimeMissing
  ${EndIf}
  Delete "$2"
SectionEnd
!endif

Section "-Program"
  SetOutPath "$INSTDIR"
  File "/oname=${EXE_NAME}" "${EXE_FILE}"
  File "/oname=${LOADER_NAME}" "${LOADER_FILE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT_NAME}.lnk" "$INSTDIR\${EXE_NAME}" "" "$INSTDIR\${EXE_NAME}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\${EXE_NAME}$\",0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\uninstall.exe$\""
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\uninstall.exe$\" /S"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

; The browser profile in the user's local data folder stays: it holds the user's sign-ins.
Section "Uninstall"
  Delete "$INSTDIR\${EXE_NAME}"
  Delete "$INSTDIR\${LOADER_NAME}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
