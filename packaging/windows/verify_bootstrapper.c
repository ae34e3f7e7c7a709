/* verify-bootstrapper FILE: the NSIS installer's check of the WebView2 bootstrapper it downloaded,
 * before running it. The file passes only when Windows's own trust provider (WinVerifyTrust, the
 * Authenticode policy) finds a valid signature over the file as it is, by a certificate that chains
 * to a root this machine trusts, and that signing certificate names Microsoft Corporation as its
 * organisation. The file's name proves nothing, so it is not looked at.
 *
 * Exit status: 0 passed; 1 bad usage; 2 no valid, trusted signature; 3 signed by someone else.
 * One line on standard output says which, for the installer's log.
 *
 * Revocation is not checked (WTD_REVOKE_NONE): that would need the issuers' revocation servers, and
 * a network that lets the download through but not them would have every genuine bootstrapper
 * refused. A signing certificate revoked since it signed is the case this leaves open. */
#include <windows.h>

#include <softpub.h>
#include <stdio.h>
#include <wchar.h>
#include <wincrypt.h>
#include <wintrust.h>

static const wchar_t kSigner[] = L"Microsoft Corporation";

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    wprintf(L"usage: verify-bootstrapper FILE\n");
    return 1;
  }
  WINTRUST_FILE_INFO file = {0};
  file.cbStruct = sizeof file;
  file.pcwszFilePath = argv[1];
  WINTRUST_DATA data = {0};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  LONG trust = WinVerifyTrust((HWND)INVALID_HANDLE_VALUE, &action, &data);

  int status = 2;
  if (trust != ERROR_SUCCESS) {
    wprintf(L"%ls has no valid signature from a trusted publisher (WinVerifyTrust: 0x%08lX)\n", argv[1],
            (unsigned long)trust);
  } else {
    /* The leaf of the first signer's chain is the certificate that signed the file. */
    wchar_t organisation[256] = L"";
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : NULL;
    CRYPT_PROVIDER_CERT* certificate = signer ? WTHelperGetProvCertFromChain(signer, 0) : NULL;
    if (certificate && certificate->pCert) {
      CertGetNameStringW(certificate->pCert, CERT_NAME_ATTR_TYPE, 0, (void*)szOID_ORGANIZATION_NAME, organisation,
                         sizeof organisation / sizeof organisation[0]);
    }
    if (wcscmp(organisation, kSigner) == 0) {
      wprintf(L"%ls is signed by %ls\n", argv[1], kSigner);
      status = 0;
    } else {
      wprintf(L"%ls is signed by \"%ls\", not by %ls\n", argv[1], organisation, kSigner);
      status = 3;
    }
  }
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust((HWND)INVALID_HANDLE_VALUE, &action, &data);
  return status;
}
