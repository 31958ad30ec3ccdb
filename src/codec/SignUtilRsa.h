// The RSA public-key operation that checks the codec library's signature, on big numbers of our
// own: up to 33 digits of 32 bits, enough for a 1024-bit modulus and the carries of its products.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ostra {

constexpr int kSignMaxModulusLength = 128; // bytes
constexpr int kSignPublicKeySize = 258;    // the stored key record
constexpr int kSignErrData = 1025;         // value out of range or bad padding
constexpr int kSignErrLength = 1030;       // input longer than the modulus

// The key record: bit length (16-bit little-endian), then modulus and public exponent, each 128
// bytes big-endian with leading zero bytes.
struct TSignPublicKey {
    unsigned Bits = 0;
    uint8_t Modulus[kSignMaxModulusLength] = {};
    uint8_t Exponent[kSignMaxModulusLength] = {};
};
TSignPublicKey DecodeSignPublicKey(const uint8_t record[kSignPublicKeySize]);

// Applies the public key to a signature and removes the PKCS #1 v1.5 type 1 padding. On success
// returns 0 and the payload (at most 128 bytes) in output/outputLength; otherwise 1025 or 1030.
int RsaPublicDecrypt(uint8_t *output, unsigned *outputLength, const uint8_t *input,
                     unsigned inputLength, const TSignPublicKey &key);

namespace nn {

using Digit = uint32_t;
constexpr int kMaxDigits = 33;

// Big-endian bytes to digits (least significant first); a has `digits` digits, zero-filled.
void Decode(Digit *a, int digits, const uint8_t *bytes, size_t length);
// Digits to `length` big-endian bytes; digits that do not fit are dropped.
void Encode(uint8_t *bytes, size_t length, const Digit *a, int digits);
int Compare(const Digit *a, const Digit *b, int digits);
// Number of significant digits.
int Significant(const Digit *a, int digits);
// a = b * c mod d; every operand has `digits` digits (at most kMaxDigits); d must not be zero.
void ModMult(Digit *a, const Digit *b, const Digit *c, const Digit *d, int digits);
// a = b ^ c mod d, the exponent's bits taken two at a time from the most significant pair.
void ModExp(Digit *a, const Digit *b, const Digit *c, int cDigits, const Digit *d, int dDigits);

} // namespace nn
} // namespace ostra
