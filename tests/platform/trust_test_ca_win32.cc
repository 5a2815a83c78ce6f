// mxarc_trust_test_ca CA.pem: adds a PEM certificate to the trusted root
// certificates of the local machine. scripts/test-windows.sh runs it once in
// its own Wine prefix, so WinHTTP trusts the local test server there; it is
// not meant for a real Windows machine.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mxarc_trust_test_ca CA.pem\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string pem((std::istreambuf_iterator<char>(in)),
                        std::istreambuf_iterator<char>());
  if (pem.empty()) {
    std::fprintf(stderr, "mxarc_trust_test_ca: cannot read %s\n", argv[1]);
    return 1;
  }
  DWORD size = 0;
  if (!::CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()),
                              CRYPT_STRING_BASE64HEADER, nullptr, &size,
                              nullptr, nullptr)) {
    std::fprintf(stderr, "mxarc_trust_test_ca: %s holds no PEM certificate\n",
                 argv[1]);
    return 1;
  }
  std::vector<BYTE> der(size);
  ::CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()),
                         CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr,
                         nullptr);
  HCERTSTORE store = ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                     CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (store == nullptr || !::CertAddEncodedCertificateToStore(
                              store, X509_ASN_ENCODING, der.data(), size,
                              CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) {
    std::fprintf(stderr,
                 "mxarc_trust_test_ca: cannot add the certificate "
                 "(error %lu)\n",
                 ::GetLastError());
    return 1;
  }
  ::CertCloseStore(store, 0);
  return 0;
}
