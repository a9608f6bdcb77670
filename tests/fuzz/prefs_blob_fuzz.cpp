// Values as the preferences store keeps them, enciphered and sealed, and the
// Base64 form of the installation identity and cheat code.
#include "core/platform/prefs_cipher.h"
#include "tests/fuzz/fuzz_support.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QL50;
    if (size > 1 << 20)
        return 0;
    PrefsCipher cipher{str()};
    const int length = static_cast<int>(size);
    for (bool base64 : {false, true}) {
        const int needed = cipher.Decrypt(data, length, nullptr, 0, base64);
        QL_FUZZ_CHECK(needed >= 0);
        std::vector<uint8_t> plain(static_cast<size_t>(needed) + 1);
        if (cipher.Decrypt(data, length, plain.data(), needed, base64) == 0)
            QL_FUZZ_CHECK(cipher.LastLength() >= 0 && cipher.LastLength() <= needed);
    }
    cipher.DecryptString(str(fuzz::InputText(data, size).c_str()));
    return 0;
}
