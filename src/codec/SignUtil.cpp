/*
 * Checks that a codec library carries an RSA signature over its own leading bytes.
 * VerifyLibrarySignatureFd stats the file, checks its headers, reads it whole and passes it to
 * VerifyLibraryImage, which picks the ELF or the PE parser. Each parser finds the signature and
 * the signed range and fills a TSignVerifyRequest. VerifySignRequest then opens the signature with
 * the public key and compares the 16 bytes it recovers with the MD5 of the signed range. Offsets
 * read from the image are checked with Has before use, and a failure at any step gives 0.
 */
#include "codec/SignUtil.h"

#include "codec/Md5Util.h"
#include "codec/SignUtilElf.h"
#include "codec/SignUtilRsa.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostra {

namespace {

constexpr uint32_t kRtRcdata = 10;
constexpr uint32_t kSignatureResourceId = 709;
// Signatures shorter than this are refused before the RSA step.
constexpr uint32_t kMinSignatureLength = 128;
constexpr size_t kDosHeaderSize = 64;
constexpr size_t kNtHeadersSize = 248; // "PE\0\0", file header, 32-bit optional header
constexpr size_t kSectionHeaderSize = 40;
// A codec library is a few megabytes; anything near this is not one and is not read whole.
constexpr off_t kMaxLibrarySize = off_t(1) << 30;

// PE fields are little-endian; these read them byte by byte whatever the host order.
uint32_t Get16(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Get32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool Has(size_t size, uint64_t offset, uint64_t length)
{
    // Written as length <= size - offset after offset <= size, so offset + length is never formed
    // and cannot wrap; size 100, offset 90, length 20 fails because 20 > 10.
    return offset <= size && length <= size - offset;
}

class TPeImage {
public:
    TPeImage(std::vector<uint8_t> &image) : d_(image) {}

    // Headers as the file reader checks them: "MZ", the PE signature, at least one section.
    bool ReadHeaders()
    {
        if (d_.size() < kDosHeaderSize || d_[0] != 'M' || d_[1] != 'Z') return false;
        // The DOS header keeps the offset of the PE signature at byte 60.
        nt_ = Get32(&d_[60]);
        if (!Has(d_.size(), nt_, kNtHeadersSize)) return false;
        const uint8_t *nt = &d_[nt_];
        if (nt[0] != 'P' || nt[1] != 'E' || nt[2] != 0 || nt[3] != 0) return false;
        // NumberOfSections sits in the file header, 6 bytes past the signature.
        sections_ = Get16(nt + 6);
        if (sections_ == 0) return false;
        // The 24 bytes are the 4-byte signature plus the 20-byte file header; the section table
        // follows the optional header, whose size is the file-header field at 20.
        const uint64_t optional = nt_ + 24;
        sectionTable_ = optional + Get16(nt + 20);
        // SizeOfImage ends the last section's range in RvaToOffset; the resource directory's
        // address is the optional header's data-directory entry at 112.
        imageSize_ = Get32(nt + 24 + 56);
        resourceRva_ = Get32(nt + 24 + 112);
        // The whole section table must fit, so SectionVa and SectionRawPointer read any index
        // below sections_ without further checks.
        return Has(d_.size(), sectionTable_, uint64_t(sections_) * kSectionHeaderSize);
    }

    uint32_t ResourceRva() const { return resourceRva_; }

    // Address to file offset: below the first section an address is its own offset; else the
    // section whose [start, next start) holds it, the last one ending at the image size.
    int64_t RvaToOffset(uint32_t rva) const
    {
        if (rva < SectionVa(0)) return rva;
        for (uint32_t i = 0; i < sections_; ++i) {
            const uint32_t start = SectionVa(i);
            const uint32_t end = i + 1 < sections_ ? SectionVa(i + 1) : imageSize_;
            // An address 0x2345 in a section starting at 0x2000 with raw pointer 0x800 maps to
            // file offset 0xB45.
            if (rva >= start && rva < end) return int64_t(rva - start) + SectionRawPointer(i);
        }
        // -1 when no section's range holds the address; callers treat a negative offset as
        // failure.
        return -1;
    }

    void ClearChecksumAndSecurity()
    {
        // Both offsets lie inside the 248 bytes ReadHeaders confirmed: CheckSum at 64 and the
        // 8-byte security entry at 128 of the optional header.
        uint8_t *optional = &d_[nt_ + 24];
        std::memset(optional + 64, 0, 4);  // CheckSum
        std::memset(optional + 128, 0, 8); // security directory: address and size
    }

private:
    uint32_t SectionVa(uint32_t i) const { return Get32(&d_[sectionTable_ + i * kSectionHeaderSize + 12]); }
    uint32_t SectionRawPointer(uint32_t i) const { return Get32(&d_[sectionTable_ + i * kSectionHeaderSize + 20]); }

    // A reference, so ClearChecksumAndSecurity changes the caller's vector in place.
    std::vector<uint8_t> &d_;
    uint64_t nt_ = 0, sectionTable_ = 0;
    uint32_t sections_ = 0, imageSize_ = 0, resourceRva_ = 0;
};

// A resource directory at `offset`: its entry count and the place of entry i.
struct TResourceDirectory {
    uint64_t Offset = 0;
    uint32_t Entries = 0;
    bool Read(const std::vector<uint8_t> &d, uint64_t offset)
    {
        if (!Has(d.size(), offset, 16)) return false;
        Offset = offset;
        // Named and identifier entries are counted together; both follow the 16-byte header as
        // 8-byte records.
        Entries = Get16(&d[offset + 12]) + Get16(&d[offset + 14]);
        return true;
    }
    // Name/identifier and offset of entry i; false when it lies outside the file.
    bool Entry(const std::vector<uint8_t> &d, uint32_t i, uint32_t &name, uint32_t &target) const
    {
        const uint64_t at = Offset + 16 + uint64_t(i) * 8;
        if (!Has(d.size(), at, 8)) return false;
        name = Get32(&d[at]);
        target = Get32(&d[at + 4]);
        return true;
    }
};

// Finds the data entry of resource 709 under RT_RCDATA; its offset in *dataEntry.
bool FindSignatureDataEntry(const std::vector<uint8_t> &d, uint64_t root, uint64_t &dataEntry)
{
    TResourceDirectory rootDir;
    if (!rootDir.Read(d, root)) return false;
    for (uint32_t i = 0; i < rootDir.Entries; ++i) {
        uint32_t name, target;
        if (!rootDir.Entry(d, i, name, target)) return false;
        // A set high bit marks a type given by name rather than by number.
        if (name & 0x80000000u) continue; // named type
        if (name != kRtRcdata) continue;

        // Only the first RT_RCDATA entry is looked at.
        TResourceDirectory types;
        // The low 31 bits of a target are an offset from the resource root.
        if (!types.Read(d, root + (target & 0x7FFFFFFFu))) return false;
        for (uint32_t j = 0; j < types.Entries; ++j) {
            uint32_t id, entryTarget;
            if (!types.Entry(d, j, id, entryTarget)) return false;
            if ((id & 0xFFFF) != kSignatureResourceId) continue;
            // A set high bit means the entry leads to a further directory rather than straight to
            // a data entry.
            if (entryTarget & 0x80000000u) {
                // A language directory: its first entry points to the data entry.
                TResourceDirectory languages;
                uint32_t language, dataTarget;
                if (!languages.Read(d, root + (entryTarget & 0x7FFFFFFFu)) || languages.Entries == 0 ||
                    !languages.Entry(d, 0, language, dataTarget))
                    return false;
                dataEntry = root + dataTarget;
            } else {
                dataEntry = root + entryTarget;
            }
            // A data entry is 16 bytes; the caller reads its address and size from the first
            // eight.
            return Has(d.size(), dataEntry, 16);
        }
        // The search ends at the first RT_RCDATA type even when resource 709 is not under it.
        return false;
    }
    return false;
}

int VerifyPeImage(std::vector<uint8_t> &d, const uint8_t *publicKey)
{
    TPeImage pe(d);
    // A zero resource address means there is no signature to find.
    if (!pe.ReadHeaders() || pe.ResourceRva() == 0) return 0;
    const int64_t root = pe.RvaToOffset(pe.ResourceRva());
    if (root < 0) return 0;
    uint64_t dataEntry = 0;
    if (!FindSignatureDataEntry(d, uint64_t(root), dataEntry)) return 0;
    const uint32_t signatureRva = Get32(&d[dataEntry]);
    const uint32_t signatureLength = Get32(&d[dataEntry + 4]);
    const int64_t signature = pe.RvaToOffset(signatureRva);
    if (signature < 0 || !Has(d.size(), uint64_t(signature), signatureLength)) return 0;
    // The signed length is the root's file offset, which must lie within the image.
    if (!Has(d.size(), 0, uint64_t(root))) return 0;

    // Zeroed after every read from the headers and before hashing, so the digest covers these
    // fields as zeros.
    pe.ClearChecksumAndSecurity();
    TSignVerifyRequest request;
    request.Size = kSignVerifyRequestSize;
    request.Image = d.data();
    request.SignedLength = uint32_t(root);
    request.PublicKey = publicKey;
    request.Signature = d.data() + signature;
    request.SignatureLength = signatureLength;
    return VerifySignRequest(request);
}

int VerifyElfImage(const std::vector<uint8_t> &d, const uint8_t *publicKey)
{
    TElfSignatureSpan span;
    if (!FindElfSignature(d.data(), d.size(), span)) return 0;
    // The request holds 32-bit fields, so larger spans are refused rather than cut short.
    if (span.Offset > UINT32_MAX || span.Size > UINT32_MAX) return 0;
    TSignVerifyRequest request;
    request.Size = kSignVerifyRequestSize;
    request.Image = d.data();
    request.SignedLength = uint32_t(span.Offset);
    request.PublicKey = publicKey;
    // The signed range ends where the signature section begins.
    request.Signature = d.data() + span.Offset;
    request.SignatureLength = uint32_t(span.Size);
    return VerifySignRequest(request);
}

class TFileHandle {
public:
    // Borrows fd: the caller closes it.
    explicit TFileHandle(int fd) : fd_(fd) {}
    TFileHandle(const TFileHandle &) = delete;
    TFileHandle &operator=(const TFileHandle &) = delete;
    int Fd() const { return fd_; }

    // Reads exactly length bytes at offset; false on a short read or an error.
    bool ReadAt(off_t offset, void *buffer, size_t length) const
    {
        auto p = static_cast<uint8_t *>(buffer);
        while (length > 0) {
            const ssize_t n = ::pread(fd_, p, length, offset);
            // An interrupted read is retried; a return of 0 before length is reached is end of
            // file and counts as a short read.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            p += n;
            offset += n;
            length -= size_t(n);
        }
        return true;
    }

private:
    int fd_;
};

} // namespace

int VerifySignRequest(const TSignVerifyRequest &request)
{
    // A signature under 128 bytes or a missing pointer fails here, before the key is decoded.
    if (request.Size != kSignVerifyRequestSize || request.Image == nullptr || request.SignedLength == 0 ||
        request.PublicKey == nullptr || request.Signature == nullptr ||
        request.SignatureLength < kMinSignatureLength)
        return 0;
    const TSignPublicKey key = DecodeSignPublicKey(request.PublicKey);
    // Sized for the longest modulus the key record allows; openedLength reports how much
    // RsaPublicDecrypt recovered.
    uint8_t opened[kSignMaxModulusLength];
    unsigned openedLength = 0;
    const int status = RsaPublicDecrypt(opened, &openedLength, request.Signature,
                                        request.SignatureLength, key);
    int result = 0;
    // Only a recovered block of exactly 16 bytes is compared with the MD5 digest.
    if (status == 0 && openedLength == 16) {
        const Md5Digest digest = Md5OfBytes(request.Image, request.SignedLength);
        result = std::memcmp(digest.data(), opened, 16) == 0 ? 1 : 0;
    }
    // The recovered bytes are wiped from the stack whether or not they matched.
    explicit_bzero(opened, sizeof opened);
    return result;
}

int VerifyLibraryImage(std::vector<uint8_t> &image, const uint8_t *publicKey)
{
    if (publicKey == nullptr) return 0;
    // Anything that is not ELF goes to the PE parser, which rejects files without the MZ header.
    if (IsElfImage(image.data(), image.size())) return VerifyElfImage(image, publicKey);
    return VerifyPeImage(image, publicKey);
}

int OpenLibraryForCheck(const std::string &fileName)
{
    // O_NONBLOCK: a FIFO in the library's place must not hang start-up; the check refuses it.
    return ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

int VerifyLibrarySignature(const std::string &fileName)
{
    const int fd = OpenLibraryForCheck(fileName);
    // A failed open gives 0, the same as a failed check.
    if (fd < 0) return 0;
    const int result = VerifyLibrarySignatureFd(fd);
    ::close(fd);
    return result;
}

int VerifyLibrarySignatureFd(int fd)
{
    TFileHandle file(fd);
    // A negative descriptor, such as a failed OpenLibraryForCheck, gives 0.
    if (file.Fd() < 0) return 0;
    struct stat st;
    // Only regular files up to 1 GiB go on, so a FIFO or device opened without blocking stops
    // here.
    if (::fstat(file.Fd(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxLibrarySize) return 0;

    // Look at the headers before reading the whole file.
    uint8_t header[kDosHeaderSize];
    if (!file.ReadAt(0, header, sizeof header)) return 0;
    // For PE, the header checks reject other files and files without resources before the full
    // size is allocated.
    if (!IsElfImage(header, sizeof header)) {
        if (header[0] != 'M' || header[1] != 'Z') return 0;
        uint8_t nt[kNtHeadersSize];
        // A PE offset that points past the end of the file makes this read fail.
        if (!file.ReadAt(Get32(header + 60), nt, sizeof nt)) return 0;
        if (nt[0] != 'P' || nt[1] != 'E' || nt[2] != 0 || nt[3] != 0 || Get16(nt + 6) == 0) return 0;
        if (Get32(nt + 24 + 112) == 0) return 0; // no resources
    }

    std::vector<uint8_t> image;
    try {
        // An allocation failure gives 0 instead of an exception.
        image.resize(size_t(st.st_size));
    } catch (const std::bad_alloc &) {
        return 0;
    }
    if (!file.ReadAt(0, image.data(), image.size())) return 0;
    return VerifyLibraryImage(image, BuiltInPublicKey());
}

} // namespace ostra
