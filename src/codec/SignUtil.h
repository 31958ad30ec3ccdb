// The signature check of the codec library: the library carries an RSA signature over its own
// leading bytes, and the program loads it only when that signature verifies with the public key
// built into the program.
//
// PE files (".dll"): the signature is the RT_RCDATA resource 709 (first language, 128 bytes);
// the signed bytes run from offset 0 up to the resource directory, with the optional header's
// CheckSum and security directory entry read as zero. Our ELF build (".so"): the signature is
// the section ".ostrasig"; the signed bytes run from offset 0 up to that section.
//
// The signature is the RSA private-key operation on a PKCS #1 v1.5 type 1 block holding the
// bare 16-byte MD5 digest of the signed bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ostra {

// 1 when the file is a library whose signature verifies with the built-in key, 0 otherwise.
// fileName is the 8-bit (UTF-8) path.
int VerifyLibrarySignature(const std::string &fileName);
// Opens the library for the check without blocking on special files (-1 on failure).
int OpenLibraryForCheck(const std::string &fileName);
// The same check on an open file (read with pread, so its position does not matter). Loading
// the very file that was checked (dlopen of /proc/self/fd/<fd>) leaves no gap in which the path
// could be pointed at another file.
int VerifyLibrarySignatureFd(int fd);

// The same check on a whole file already in memory, with a given 258-byte key record. The image
// is modified (the PE CheckSum and security entry are zeroed). Every offset and length read from
// the image is checked against its size, so any input gives 0 or 1.
int VerifyLibraryImage(std::vector<uint8_t> &image, const uint8_t *publicKey);

// The public key record (258 bytes) of the key pair that signs our codec library.
const uint8_t *BuiltInPublicKey();

// Handed from the file parser to the verifier.
constexpr uint32_t kSignVerifyRequestSize = 24; // the record's size tag, checked by the verifier
struct TSignVerifyRequest {
    uint32_t Size = 0;
    const uint8_t *Image = nullptr;
    uint32_t SignedLength = 0;
    const uint8_t *PublicKey = nullptr; // the 258-byte record
    const uint8_t *Signature = nullptr;
    uint32_t SignatureLength = 0;
};

// 1 when the request is well formed, the signature opens to exactly 16 bytes with the key and
// they equal the MD5 of Image[0, SignedLength); else 0.
int VerifySignRequest(const TSignVerifyRequest &request);

} // namespace ostra
