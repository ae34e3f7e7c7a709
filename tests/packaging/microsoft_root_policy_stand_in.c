/* A stand-in for the system's Microsoft-root chain policy (CERT_CHAIN_POLICY_MICROSOFT_ROOT), as
 * Microsoft documents it, for the bootstrapper check under Wine, so that its tests rest on the
 * documented policy rather than on how far Wine's follows it. The policy looks at the root key of the
 * first simple chain: Microsoft's product roots pass; the application root, "Microsoft Root
 * Certificate Authority 2011", passes only with MICROSOFT_ROOT_CERT_CHAIN_POLICY_CHECK_APPLICATION_ROOT_FLAG;
 * any other key is CERT_E_UNTRUSTEDROOT.
 *
 * Since Wine's chains stop below a root that is not in its store, the root key is named by its key
 * identifier: the last certificate's own when it is self-signed, else the identifier of the key that
 * issued it (its authority key identifier), which on Windows is the root the chain ends in. */
#include <windows.h>

#include <string.h>
#include <wincrypt.h>

/* Subject key identifiers of Microsoft's roots. */
static const BYTE kProductRoots[][20] = {
    /* Microsoft Root Certificate Authority 2010 */
    {0xD5, 0xF6, 0x56, 0xCB, 0x8F, 0xE8, 0xA2, 0x5C, 0x62, 0x68, 0xD1, 0x3D, 0x94, 0x90, 0x5B, 0xD7, 0xCE, 0x9A, 0x18, 0xC4},
    /* Microsoft Root Certificate Authority (2001) */
    {0x0E, 0xAC, 0x82, 0x60, 0x40, 0x56, 0x27, 0x97, 0xE5, 0x25, 0x13, 0xFC, 0x2A, 0xE1, 0x0A, 0x53, 0x95, 0x59, 0xE4, 0xA4},
};
static const BYTE kApplicationRoot[20] = {  /* Microsoft Root Certificate Authority 2011 */
    0x72, 0x2D, 0x3A, 0x02, 0x31, 0x90, 0x43, 0xB9, 0x14, 0x05, 0x4E, 0xE1, 0xEA, 0xA7, 0xC7, 0x31, 0xD1, 0x23, 0x89, 0x34};

/* The root key's identifier as above, in `id` (20 bytes); FALSE where the certificate names none. */
static BOOL root_key_id(PCCERT_CONTEXT last, BYTE id[20]) {
  PCERT_INFO info = last->pCertInfo;
  if (CertCompareCertificateName(X509_ASN_ENCODING, &info->Subject, &info->Issuer)) {
    DWORD size = 20;
    return CertGetCertificateContextProperty(last, CERT_KEY_IDENTIFIER_PROP_ID, id, &size) && size == 20;
  }
  PCERT_EXTENSION extension =
      CertFindExtension(szOID_AUTHORITY_KEY_IDENTIFIER2, info->cExtension, info->rgExtension);
  if (!extension) return FALSE;
  CERT_AUTHORITY_KEY_ID2_INFO* authority = NULL;
  DWORD size = 0;
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_AUTHORITY_KEY_ID2, extension->Value.pbData,
                           extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, NULL, &authority, &size)) {
    return FALSE;
  }
  const BOOL found = authority->KeyId.cbData == 20;
  if (found) memcpy(id, authority->KeyId.pbData, 20);
  LocalFree(authority);
  return found;
}

BOOL WINAPI lindra_stand_in_chain_policy(LPCSTR oid, PCCERT_CHAIN_CONTEXT chain, PCERT_CHAIN_POLICY_PARA para,
                                         PCERT_CHAIN_POLICY_STATUS status) {
  if (oid != CERT_CHAIN_POLICY_MICROSOFT_ROOT || !chain || chain->cChain == 0 || !status) return FALSE;
  const CERT_SIMPLE_CHAIN* first = chain->rgpChain[0];
  status->dwError = (DWORD)CERT_E_UNTRUSTEDROOT;
  BYTE id[20];
  if (first->cElement == 0 || !root_key_id(first->rgpElement[first->cElement - 1]->pCertContext, id)) return TRUE;
  for (size_t i = 0; i < sizeof kProductRoots / sizeof kProductRoots[0]; ++i) {
    if (memcmp(id, kProductRoots[i], 20) == 0) status->dwError = 0;
  }
  const DWORD flags = para ? para->dwFlags : 0;
  if ((flags & MICROSOFT_ROOT_CERT_CHAIN_POLICY_CHECK_APPLICATION_ROOT_FLAG) && memcmp(id, kApplicationRoot, 20) == 0) {
    status->dwError = 0;
  }
  return TRUE;
}
