// Windows' own verification of a signed program, with a throwaway authority made
// a trusted root of this (test) Wine prefix first: verify_trust.exe CA.der PROGRAM
// Prints WinVerifyTrust's result; exits 0 when it accepts the program.
#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

// Exit code 2 stands for wrong arguments. 1 covers both an authority that could not be added and a
// refused program; the printed line tells them apart.
int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: verify_trust.exe CA.der PROGRAM\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    // A file that cannot be opened gives no bytes, which the store then refuses as a certificate.
    const std::vector<BYTE> authority((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    HCERTSTORE roots = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    // Replacing an existing entry lets the tool run again with the same authority.
    if (!roots || !CertAddEncodedCertificateToStore(roots, X509_ASN_ENCODING, authority.data(),
                                                    static_cast<DWORD>(authority.size()),
                                                    CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) {
        std::printf("cannot make the authority a trusted root (error %lu)\n", GetLastError());
        return 1;
    }
    // The certificate stays in the system store after the handle is closed, so the verification
    // below finds it.
    CertCloseStore(roots, 0);

    WINTRUST_FILE_INFO program{};
    program.cbStruct = sizeof program;
    program.pcwszFilePath = argv[2];
    WINTRUST_DATA trust{};
    trust.cbStruct = sizeof trust;
    trust.dwUIChoice = WTD_UI_NONE;
    trust.fdwRevocationChecks = WTD_REVOKE_NONE;
    trust.dwUnionChoice = WTD_CHOICE_FILE;
    trust.pFile = &program;
    trust.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
    // The first call keeps state data that this second call, with the same structure, frees. The
    // verdict is the result of the first.
    trust.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
    std::printf("WinVerifyTrust: 0x%08lX\n", static_cast<unsigned long>(result));
    return result == ERROR_SUCCESS ? 0 : 1;
}
