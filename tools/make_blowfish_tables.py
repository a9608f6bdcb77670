#!/usr/bin/env python3
"""Writes the initial Blowfish P-array and S-boxes: the fractional hexadecimal
digits of pi, 8 to a word, P-array first and the four S-boxes after it.

    tools/make_blowfish_tables.py > core/platform/blowfish_tables.inc
"""

WORDS = 18 + 4 * 256
GUARD_BITS = 64


def arctan_inverse(x, one):
    """arctan(1/x) scaled by `one`, by its Taylor series."""
    total = term = one // x
    n, sign, x2 = 1, 1, x * x
    while term:
        term //= x2
        n += 2
        sign = -sign
        total += sign * (term // n)
    return total


def pi_fraction_words():
    bits = WORDS * 32
    one = 1 << (bits + GUARD_BITS)
    # Machin: pi = 16 arctan(1/5) - 4 arctan(1/239)
    pi = 16 * arctan_inverse(5, one) - 4 * arctan_inverse(239, one)
    fraction = (pi - 3 * one) >> GUARD_BITS
    return [(fraction >> (bits - 32 * (i + 1))) & 0xFFFFFFFF for i in range(WORDS)]


def emit(name, words):
    print(f"const uint32_t {name}[{len(words)}] = {{")
    for i in range(0, len(words), 6):
        print("    " + ", ".join(f"0x{w:08X}" for w in words[i:i + 6]) + ",")
    print("};")


def main():
    words = pi_fraction_words()
    print("// Made by tools/make_blowfish_tables.py: the hexadecimal digits of pi.")
    print("// clang-format off")
    emit("kInitialP", words[:18])
    print()
    print("const uint32_t kInitialS[4][256] = {")
    for box in range(4):
        start = 18 + 256 * box
        print("    {")
        for i in range(start, start + 256, 6):
            end = min(i + 6, start + 256)
            print("        " + ", ".join(f"0x{w:08X}" for w in words[i:end]) + ",")
        print("    },")
    print("};")


if __name__ == "__main__":
    main()
