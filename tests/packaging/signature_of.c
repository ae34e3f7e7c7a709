/* signature_of FILE: what Windows's trust provider says of FILE's Authenticode signature, and the
 * SHA-1 thumbprint of the last certificate of its signer's chain, as one line:
 * "<WinVerifyTrust status in hex> <thumbprint or ->". */
#include <windows.h>

#include <softpub.h>
#include <stdio.h>
#include <wincrypt.h>
#include <wintrust.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 1;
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
  const LONG trust = WinVerifyTrust((HWND)INVALID_HANDLE_VALUE, &action, &data);
  wchar_t root[41] = L"-";
  CRYPT_PROVIDER_DATA* provider = trust == ERROR_SUCCESS ? WTHelperProvDataFromStateData(data.hWVTStateData) : NULL;
  CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : NULL;
  if (signer && signer->pChainContext && signer->pChainContext->cChain > 0) {
    const CERT_SIMPLE_CHAIN* chain = signer->pChainContext->rgpChain[0];
    BYTE hash[20];
    DWORD size = sizeof hash;
    if (chain->cElement > 0 &&
        CertGetCertificateContextProperty(chain->rgpElement[chain->cElement - 1]->pCertContext, CERT_SHA1_HASH_PROP_ID,
                                          hash, &size)) {
      for (DWORD i = 0; i < size; ++i) swprintf(root + 2 * i, 3, L"%02X", hash[i]);
    }
  }
  wprintf(L"%08lX %ls\n", (unsigned long)trust, root);
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust((HWND)INVALID_HANDLE_VALUE, &action, &data);
  return 0;
}
