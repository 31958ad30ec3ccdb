/*
 * Multi-precision arithmetic on little-endian arrays of 32-bit digits, and the RSA public
 * operation built on it. Decode turns the key's and the signature's big-endian bytes into digits.
 * ModExp raises the signature to the public exponent through ModMult, a schoolbook Mult followed
 * by Knuth division in Mod. Encode writes the result back as modulus-length bytes, from which
 * RsaPublicDecrypt strips the PKCS #1 v1.5 type 1 padding. Scratch arrays live on the stack, sized
 * by kMaxDigits, and most are wiped with explicit_bzero before returning.
 */
#include "codec/SignUtilRsa.h"

#include <bit>
#include <cstring>
#include <string.h>

namespace ostra {

namespace nn {

namespace {

// One more than the largest digit; a quotient estimate at or above it cannot be a single digit.
constexpr uint64_t kBase = uint64_t(1) << 32;

void Assign(Digit *a, const Digit *b, int digits) { std::memcpy(a, b, sizeof(Digit) * digits); }
void Zero(Digit *a, int digits) { std::memset(a, 0, sizeof(Digit) * digits); }

// a = b * c; a has 2 * digits digits.
void Mult(Digit *a, const Digit *b, const Digit *c, int digits)
{
    // The product is accumulated into a, so it must start at zero.
    Zero(a, 2 * digits);
    const int bDigits = Significant(b, digits);
    const int cDigits = Significant(c, digits);
    for (int i = 0; i < bDigits; ++i) {
        uint64_t carry = 0;
        for (int j = 0; j < cDigits; ++j) {
            // Cannot overflow: (2^32-1)^2 plus two digits of at most 2^32-1 is exactly 2^64-1.
            const uint64_t t = uint64_t(b[i]) * c[j] + a[i + j] + carry;
            a[i + j] = Digit(t);
            carry = t >> 32;
        }
        // Position i + cDigits has not been written in this row yet, so the carry is stored rather
        // than added.
        a[i + cDigits] = Digit(carry);
    }
}

// a = u mod v (long division, Knuth's algorithm D); a has vDigits digits, v is not zero.
void Mod(Digit *a, const Digit *u, int uDigits, const Digit *v, int vDigits)
{
    // Digits above the remainder's length stay zero.
    Zero(a, vDigits);
    const int n = Significant(v, vDigits);
    const int m = Significant(u, uDigits);
    // A zero divisor leaves a at zero.
    if (n == 0) return;
    // With fewer significant digits, u is already below v and is its own remainder.
    if (m < n) {
        Assign(a, u, m);
        return;
    }
    Digit vn[kMaxDigits];
    Digit un[2 * kMaxDigits + 1];
    // For example, a top digit of 0x00010000 gives a shift of 15, which moves its set bit to bit
    // 31.
    const int shift = std::countl_zero(v[n - 1]);
    // Normalise so that the divisor's top digit has its high bit set.
    for (int i = n - 1; i > 0; --i)
        vn[i] = (v[i] << shift) | (shift ? v[i - 1] >> (32 - shift) : 0);
    vn[0] = v[0] << shift;
    // The extra top digit catches the bits shifted out of u's highest digit.
    un[m] = shift ? u[m - 1] >> (32 - shift) : 0;
    for (int i = m - 1; i > 0; --i)
        un[i] = (u[i] << shift) | (shift ? u[i - 1] >> (32 - shift) : 0);
    un[0] = u[0] << shift;

    for (int j = m - n; j >= 0; --j) {
        const uint64_t top = (uint64_t(un[j + n]) << 32) | un[j + n - 1];
        // First estimate of the quotient digit from the top two digits of the remainder and the
        // divisor's top digit.
        uint64_t qhat = top / vn[n - 1];
        uint64_t rhat = top % vn[n - 1];
        // Lowers the estimate while the next divisor digit shows it is too large; once rhat
        // reaches 2^32, the test can no longer hold, so the loop stops.
        while (qhat >= kBase || (n >= 2 && qhat * vn[n - 2] > ((rhat << 32) | un[j + n - 2]))) {
            --qhat;
            rhat += vn[n - 1];
            if (rhat >= kBase) break;
        }
        int64_t borrow = 0;
        for (int i = 0; i < n; ++i) {
            const uint64_t p = qhat * vn[i];
            const int64_t t = int64_t(un[i + j]) - borrow - int64_t(p & 0xFFFFFFFFu);
            un[i + j] = Digit(t);
            // The borrow carries both the product's high half and, through the arithmetic shift,
            // the sign of t.
            borrow = int64_t(p >> 32) - (t >> 32);
        }
        const int64_t t = int64_t(un[j + n]) - borrow;
        un[j + n] = Digit(t);
        if (t < 0) { // qhat was one too large: add the divisor back
            uint64_t carry = 0;
            for (int i = 0; i < n; ++i) {
                const uint64_t s = uint64_t(un[i + j]) + vn[i] + carry;
                un[i + j] = Digit(s);
                carry = s >> 32;
            }
            // The carry out of the top digit cancels the borrow left there.
            un[j + n] += Digit(carry);
        }
    }
    // Shifting right by the same amount undoes the normalisation and gives the remainder.
    for (int i = 0; i < n; ++i)
        a[i] = (un[i] >> shift) | (shift ? Digit(uint64_t(un[i + 1]) << (32 - shift)) : 0);
    explicit_bzero(un, sizeof un);
    explicit_bzero(vn, sizeof vn);
}

} // namespace

void Decode(Digit *a, int digits, const uint8_t *bytes, size_t length)
{
    int i = 0;
    // For example, five bytes 01 02 03 04 05 give a[0] = 0x02030405 and a[1] = 0x01; bytes beyond
    // 4 * digits at the front are ignored.
    size_t left = length; // bytes not yet taken, counted from the least significant end
    for (; i < digits && left > 0; ++i) {
        Digit t = 0;
        for (unsigned shift = 0; left > 0 && shift < 32; shift += 8) t |= Digit(bytes[--left]) << shift;
        a[i] = t;
    }
    // Higher digits are zero-filled, so a is usable with all `digits` digits.
    for (; i < digits; ++i) a[i] = 0;
}

void Encode(uint8_t *bytes, size_t length, const Digit *a, int digits)
{
    size_t left = length;
    for (int i = 0; i < digits && left > 0; ++i) {
        const Digit t = a[i];
        // Fills from the last byte toward the first; the zero loop below pads the front.
        for (unsigned shift = 0; left > 0 && shift < 32; shift += 8) bytes[--left] = uint8_t(t >> shift);
    }
    while (left > 0) bytes[--left] = 0;
}

int Compare(const Digit *a, const Digit *b, int digits)
{
    // Starts from the most significant digit; both numbers must have the same digit count.
    for (int i = digits - 1; i >= 0; --i) {
        if (a[i] > b[i]) return 1;
        if (a[i] < b[i]) return -1;
    }
    return 0;
}

int Significant(const Digit *a, int digits)
{
    while (digits > 0 && a[digits - 1] == 0) --digits;
    // Gives 0 for a number that is all zeros.
    return digits;
}

void ModMult(Digit *a, const Digit *b, const Digit *c, const Digit *d, int digits)
{
    // Holds the full 2 * digits product before it is reduced.
    Digit t[2 * kMaxDigits];
    Mult(t, b, c, digits);
    Mod(a, t, 2 * digits, d, digits);
    explicit_bzero(t, sizeof t);
}

void ModExp(Digit *a, const Digit *b, const Digit *c, int cDigits, const Digit *d, int dDigits)
{
    // Powers 1, 2 and 3 of the base.
    Digit power[3][kMaxDigits];
    // Zero-filled so that Mod reads only b's dDigits digits.
    Digit base[2 * kMaxDigits] = {};
    Assign(base, b, dDigits);
    // Reduces the base below d, so the powers start in range.
    Mod(power[0], base, dDigits, d, dDigits);
    ModMult(power[1], power[0], power[0], d, dDigits);
    ModMult(power[2], power[1], power[0], d, dDigits);

    Digit t[kMaxDigits];
    const Digit one[kMaxDigits] = {1};
    Mod(t, one, dDigits, d, dDigits); // 1 mod d: a modulus of 1 gives 0 for every power
    cDigits = Significant(c, cDigits);
    for (int i = cDigits - 1; i >= 0; --i) {
        Digit ci = c[i];
        int ciBits = 32;
        if (i == cDigits - 1) {
            // Skip the leading zero pairs of the top digit.
            while ((ci >> 30) == 0) {
                ci <<= 2;
                ciBits -= 2;
            }
        }
        // Each pair raises t to the fourth power and multiplies by base^s. For exponent 65537
        // (0x10001), the skip leaves 18 bits: nine pairs, 01, seven 00, then 01. That gives b,
        // then b^16384, then b^65536 * b = b^65537.
        for (int j = 0; j < ciBits; j += 2, ci <<= 2) {
            ModMult(t, t, t, d, dDigits);
            ModMult(t, t, t, d, dDigits);
            if (const Digit s = ci >> 30; s != 0) ModMult(t, t, power[s - 1], d, dDigits);
        }
    }
    Assign(a, t, dDigits);
    explicit_bzero(power, sizeof power);
    explicit_bzero(base, sizeof base);
    explicit_bzero(t, sizeof t);
}

} // namespace nn

// Bits is stored little-endian in the first two bytes; the modulus starts at byte 2 and the
// exponent at byte 130, filling 258 bytes.
TSignPublicKey DecodeSignPublicKey(const uint8_t record[kSignPublicKeySize])
{
    TSignPublicKey key;
    key.Bits = unsigned(record[0]) | unsigned(record[1]) << 8;
    std::memcpy(key.Modulus, record + 2, kSignMaxModulusLength);
    std::memcpy(key.Exponent, record + 2 + kSignMaxModulusLength, kSignMaxModulusLength);
    return key;
}

namespace {

// The raw public operation: output (modulusLength bytes) = input ^ e mod n.
int RsaPublicBlock(uint8_t *output, unsigned modulusLength, const uint8_t *input,
                   unsigned inputLength, const TSignPublicKey &key)
{
    using namespace nn;
    Digit c[kMaxDigits], e[kMaxDigits], m[kMaxDigits], n[kMaxDigits];
    Decode(c, kMaxDigits, input, inputLength);
    Decode(n, kMaxDigits, key.Modulus, kSignMaxModulusLength);
    Decode(e, kMaxDigits, key.Exponent, kSignMaxModulusLength);
    const int nDigits = Significant(n, kMaxDigits);
    const int eDigits = Significant(e, kMaxDigits);
    int status = 0;
    // A zero modulus, or a signature not below it, is refused before any arithmetic.
    if (nDigits == 0 || Compare(c, n, kMaxDigits) >= 0) {
        status = kSignErrData;
    } else {
        ModExp(m, c, e, eDigits, n, nDigits);
        // Writes modulusLength bytes, left-padded with zeros, so the padding check can read from
        // byte 0.
        Encode(output, modulusLength, m, nDigits);
    }
    explicit_bzero(c, sizeof c);
    explicit_bzero(m, sizeof m);
    return status;
}

} // namespace

int RsaPublicDecrypt(uint8_t *output, unsigned *outputLength, const uint8_t *input,
                     unsigned inputLength, const TSignPublicKey &key)
{
    // Rounds up to whole bytes: 1024 or 1023 bits both give 128.
    const unsigned modulusLength = (key.Bits + 7) / 8;
    if (modulusLength == 0 || modulusLength > unsigned(kSignMaxModulusLength))
        return kSignErrLength;
    if (inputLength > modulusLength) return kSignErrLength;

    uint8_t block[kSignMaxModulusLength] = {};
    int status = RsaPublicBlock(block, modulusLength, input, inputLength, key);
    if (status == 0) {
        // 00 01, at least eight FF, 00, then the data.
        if (block[0] != 0 || block[1] != 1) {
            status = kSignErrData;
        } else {
            unsigned i = 2;
            while (i < modulusLength - 1 && block[i] == 0xFF) ++i;
            // Checks the zero separator; a run of FF up to the last byte lands here on that last
            // byte.
            if (block[i++] != 0) {
                status = kSignErrData;
            } else {
                *outputLength = modulusLength - i;
                // i counts 00 01, the FF run and the separator, so i >= 11 means at least eight
                // FF. With a 128-byte modulus and eight FF, the payload is 117 bytes.
                if (*outputLength + 11 > modulusLength)
                    status = kSignErrData;
                else
                    std::memcpy(output, block + i, *outputLength);
            }
        }
    }
    explicit_bzero(block, sizeof block);
    return status;
}

} // namespace ostra
