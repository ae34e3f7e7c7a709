/* verify-bootstrapper [--run] FILE [ARGUMENTS]: the NSIS installer's check of the WebView2
 * bootstrapper it downloaded, and with --run its launch. The file passes only when Windows's own
 * trust provider (WinVerifyTrust, the Authenticode policy) finds a valid signature over the file as
 * it is, by a certificate that chains to a root this machine trusts, that signing certificate names
 * Microsoft Corporation as its organisation, and its chain ends in one of Microsoft's own roots (the
 * system's Microsoft-root chain policy, which takes Microsoft's product roots and, with the
 * application-root flag, "Microsoft Root Certificate Authority 2011", the root of Microsoft's
 * code-signing PCAs and so of the bootstrapper's own chain): a certificate in Microsoft's name from
 * any other root this machine trusts, such as one a company's inspecting proxy installed, does not
 * pass. The file's name proves nothing, so it is not looked at.
 *
 * The file is opened once, shared for reading only, and that handle is what the trust provider
 * reads. With --run the file stays open so from the check until the bootstrapper it starts has
 * ended: no other process can write to it, replace it or rename it meanwhile, so what runs is what
 * was checked, although the folder it lies in is the user's.
 *
 * Exit status: 0 passed (and, with --run, ran and succeeded); 1 bad usage or the file cannot be
 * opened; 2 no valid, trusted signature; 3 signed by someone else; 4 signed in Microsoft's name
 * under another root; 5 the bootstrapper could not be started; 6 it ended with a failure. One line
 * on standard output says which, for the installer's log.
 *
 * Built with LINDRA_TEST_ROOT_FROM_ENVIRONMENT (the tests' copy only, never an installer's), a root
 * whose SHA-1 thumbprint LINDRA_TEST_ROOT_SHA1 names counts as Microsoft's, so that stand-ins signed
 * under a root made by the tests can pass, and LINDRA_TEST_AFTER_CHECK names a command line that is
 * run, and waited for, between the check and the launch (where the tests try to swap the file).
 * LINDRA_CHAIN_POLICY names the chain-policy function to call, so that a test build can put a
 * stand-in of the system's policy in its place.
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
#include <shellapi.h>

#ifdef LINDRA_CHAIN_POLICY
BOOL WINAPI LINDRA_CHAIN_POLICY(LPCSTR oid, PCCERT_CHAIN_CONTEXT chain, PCERT_CHAIN_POLICY_PARA para,
                                PCERT_CHAIN_POLICY_STATUS status);
#else
#define LINDRA_CHAIN_POLICY CertVerifyCertificateChainPolicy
#endif

static const wchar_t kSigner[] = L"Microsoft Corporation";

#ifdef LINDRA_TEST_ROOT_FROM_ENVIRONMENT
/* Whether the chain's last certificate is the one LINDRA_TEST_ROOT_SHA1 (hex) names. */
static int is_test_root(PCCERT_CHAIN_CONTEXT chain) {
  const wchar_t* wanted = _wgetenv(L"LINDRA_TEST_ROOT_SHA1");
  if (!wanted || chain->cChain == 0) return 0;
  const CERT_SIMPLE_CHAIN* first = chain->rgpChain[0];
  if (first->cElement == 0) return 0;
  BYTE hash[20];
  DWORD size = sizeof hash;
  if (!CertGetCertificateContextProperty(first->rgpElement[first->cElement - 1]->pCertContext, CERT_SHA1_HASH_PROP_ID,
                                         hash, &size) ||
      size != sizeof hash || wcslen(wanted) != 2 * sizeof hash) {
    return 0;
  }
  wchar_t hex[2 * sizeof hash + 1];
  for (DWORD i = 0; i < size; ++i) swprintf(hex + 2 * i, 3, L"%02X", hash[i]);
  return _wcsicmp(hex, wanted) == 0;
}
#endif

/* Whether the signer's chain ends in one of Microsoft's roots, as the system's policy knows them.
 * Without the application-root flag the policy takes Microsoft's product roots only, which would
 * refuse every genuine bootstrapper: they chain to the 2011 root through Microsoft's code-signing
 * PCAs. */
static int chains_to_microsoft_root(PCCERT_CHAIN_CONTEXT chain) {
  if (!chain) return 0;
#ifdef LINDRA_TEST_ROOT_FROM_ENVIRONMENT
  if (is_test_root(chain)) return 1;
#endif
  CERT_CHAIN_POLICY_PARA policy = {0};
  policy.cbSize = sizeof policy;
  policy.dwFlags = MICROSOFT_ROOT_CERT_CHAIN_POLICY_CHECK_APPLICATION_ROOT_FLAG;
  CERT_CHAIN_POLICY_STATUS status = {0};
  status.cbSize = sizeof status;
  return LINDRA_CHAIN_POLICY(CERT_CHAIN_POLICY_MICROSOFT_ROOT, chain, &policy, &status) &&
         status.dwError == 0;
}

/* The check of the file behind `handle`, which `path` names in the messages. */
static int check(const wchar_t* path, HANDLE handle) {
  WINTRUST_FILE_INFO file = {0};
  file.cbStruct = sizeof file;
  file.pcwszFilePath = path;
  file.hFile = handle;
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
    wprintf(L"%ls has no valid signature from a trusted publisher (WinVerifyTrust: 0x%08lX)\n", path,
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
    if (wcscmp(organisation, kSigner) != 0) {
      wprintf(L"%ls is signed by \"%ls\", not by %ls\n", path, organisation, kSigner);
      status = 3;
    } else if (!chains_to_microsoft_root(signer->pChainContext)) {
      wprintf(L"%ls is signed in the name of %ls under a root that is not Microsoft's\n", path, kSigner);
      status = 4;
    } else {
      wprintf(L"%ls is signed by %ls\n", path, kSigner);
      status = 0;
    }
  }
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust((HWND)INVALID_HANDLE_VALUE, &action, &data);
  return status;
}

#ifdef LINDRA_TEST_ROOT_FROM_ENVIRONMENT
/* The tests' command between the check and the launch; its exit status goes to the log. */
static void run_test_hook(void) {
  wchar_t command[4096];
  DWORD size = GetEnvironmentVariableW(L"LINDRA_TEST_AFTER_CHECK", command, sizeof command / sizeof command[0]);
  if (size == 0 || size >= sizeof command / sizeof command[0]) return;
  STARTUPINFOW startup = {0};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {0};
  if (!CreateProcessW(NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
    wprintf(L"the command after the check could not start (error %lu)\n", (unsigned long)GetLastError());
    return;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  wprintf(L"the command after the check ended with %lu\n", (unsigned long)code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}
#endif

/* Starts the checked file with `arguments` and waits for it. ShellExecuteEx rather than
 * CreateProcess: a bootstrapper that asks for elevation gets the consent prompt instead of a
 * refusal. */
static int run(const wchar_t* path, const wchar_t* arguments) {
  SHELLEXECUTEINFOW launch = {0};
  launch.cbSize = sizeof launch;
  launch.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  launch.lpFile = path;
  launch.lpParameters = arguments;
  launch.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&launch) || launch.hProcess == NULL) {
    wprintf(L"%ls could not be started (error %lu)\n", path, (unsigned long)GetLastError());
    return 5;
  }
  WaitForSingleObject(launch.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(launch.hProcess, &code);
  CloseHandle(launch.hProcess);
  if (code != 0) {
    wprintf(L"%ls ended with exit code %lu\n", path, (unsigned long)code);
    return 6;
  }
  wprintf(L"%ls ran and succeeded\n", path);
  return 0;
}

int wmain(int argc, wchar_t** argv) {
  const int run_it = argc >= 2 && wcscmp(argv[1], L"--run") == 0;
  if (argc != 2 + run_it && !(run_it && argc == 4)) {
    wprintf(L"usage: verify-bootstrapper [--run] FILE [ARGUMENTS]\n");
    return 1;
  }
  const wchar_t* path = argv[1 + run_it];
  /* Shared for reading only: neither writes nor a rename or deletion while the handle is open. */
  HANDLE handle = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (handle == INVALID_HANDLE_VALUE) {
    wprintf(L"%ls cannot be opened (error %lu)\n", path, (unsigned long)GetLastError());
    return 1;
  }
  int status = check(path, handle);
  if (status == 0 && run_it) {
#ifdef LINDRA_TEST_ROOT_FROM_ENVIRONMENT
    run_test_hook();
#endif
    status = run(path, argc == 4 ? argv[3] : NULL);
  }
  CloseHandle(handle);
  return status;
}
