#include "game/core/value_transfer.h"

namespace zandor_interactive {

void TransferString(BinaryStream& stream, QL50::str& text)
{
    if (stream.IsWriting()) {
        uint32_t length = static_cast<uint32_t>(text.ByteLength()) + 1;
        stream.Transfer(&length, 4);
        // c_str() ends with the NUL that the length counts.
        stream.Transfer(const_cast<char*>(text.c_str()), length);
        return;
    }
    uint32_t length = 0;
    if (stream.Transfer(&length, 4) != 4)
        return;
    // Every text carries at least its NUL, and none runs past the end.
    if (length == 0 || length > stream.BytesLeft()) {
        stream.Fail();
        return;
    }
    char small[256];
    std::vector<char> large;
    char* bytes = small;
    if (length > sizeof small) {
        large.resize(length);
        bytes = large.data();
    }
    stream.Transfer(bytes, length);
    const void* end = std::memchr(bytes, 0, length);
    if (end == nullptr) {
        stream.Fail();
        return;
    }
    text.Assign(bytes, static_cast<unsigned>(static_cast<const char*>(end) - bytes));
}

} // namespace zandor_interactive
