// Enhanced metafiles (.emf). The bitmap records (EMR_STRETCHDIBITS, EMR_SETDIBITSTODEVICE,
// EMR_BITBLT, EMR_STRETCHBLT) are played onto a white canvas covering the header's device bounds,
// through the window/viewport mapping and the scale and offset of the world transform (rotation
// and shear are ignored); vector records are skipped. Written as a header, one EMR_STRETCHDIBITS
// of a 24-bit DIB and EMR_EOF, on a 96-dpi reference device.
#include <algorithm>
#include <cmath>

#include "formats/BmpDib.h"
#include "formats/LongTailFormats.h"
#include "formats/MetaCanvas.h"

namespace oimg {
namespace {

using namespace lt;
constexpr const char *kName = "EMF";
constexpr uint32_t kSignature = 0x464D4520; // " EMF"

enum : uint32_t {
    kEmrHeader = 1,
    kEmrSetWindowExtEx = 9,
    kEmrSetWindowOrgEx = 10,
    kEmrSetViewportExtEx = 11,
    kEmrSetViewportOrgEx = 12,
    kEmrEof = 14,
    kEmrSetMapMode = 17,
    kEmrSaveDc = 33,
    kEmrRestoreDc = 34,
    kEmrSetWorldTransform = 35,
    kEmrModifyWorldTransform = 36,
    kEmrBitBlt = 76,
    kEmrStretchBlt = 77,
    kEmrSetDiBitsToDevice = 80,
    kEmrStretchDiBits = 81,
};

bool SniffEmf(const uint8_t *data, size_t size)
{
    return size >= 44 && Le32(data) == kEmrHeader && Le32(data + 40) == kSignature;
}

// The parts of the device context that place a bitmap.
struct State {
    int mapMode = 1; // MM_TEXT
    double winOrgX = 0, winOrgY = 0, winExtX = 1, winExtY = 1;
    double vpOrgX = 0, vpOrgY = 0, vpExtX = 1, vpExtY = 1;
    double m11 = 1, m22 = 1, dx = 0, dy = 0; // world transform, scale and offset only

    void Map(double x, double y, double &outX, double &outY) const
    {
        double px = x * m11 + dx, py = y * m22 + dy;
        if (mapMode == 7 || mapMode == 8) { // isotropic, anisotropic
            px = (px - winOrgX) * (winExtX != 0 ? vpExtX / winExtX : 1) + vpOrgX;
            py = (py - winOrgY) * (winExtY != 0 ? vpExtY / winExtY : 1) + vpOrgY;
        } else {
            px = px - winOrgX + vpOrgX;
            py = py - winOrgY + vpOrgY;
        }
        outX = px;
        outY = py;
    }
};

float F32(const uint8_t *p)
{
    const uint32_t bits = Le32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return std::isfinite(f) ? f : 0.0f;
}

Status DecodeEmf(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    const Bytes all(file);
    if (!all.Has(0, 88) || Le32(all.data) != kEmrHeader || Le32(all.At(40)) != kSignature)
        return Corrupt(kName, "enhanced metafile header is invalid");
    if (request.frameIndex != 0) return Fail(ErrorCode::NoSuchFrame, kName, "a metafile has one frame");
    const int64_t left = SLe32(all.At(8)), top = SLe32(all.At(12)), right = SLe32(all.At(16)), bottom = SLe32(all.At(20));

    State state;
    std::vector<State> saved;
    std::vector<MetaBlit> blits;
    uint64_t pos = 0;
    while (all.Has(pos, 8)) {
        const uint32_t type = Le32(all.At(pos)), size = Le32(all.At(pos + 4));
        if (size < 8 || !all.Has(pos, size)) return Corrupt(kName, "a record runs past the end of the file");
        const Bytes rec = all.Slice(static_cast<size_t>(pos), size);
        pos += size;
        if (type == kEmrEof) break;
        auto i32 = [&](size_t at) { return static_cast<int64_t>(SLe32(rec.At(at))); };
        auto need = [&](size_t bytes) { return rec.Has(0, bytes); };
        MetaBlit b;
        int64_t xd = 0, yd = 0, wd = 0, hd = 0;
        uint32_t offBmi = 0, cbBmi = 0, offBits = 0, cbBits = 0, usage = 0;
        switch (type) {
        case kEmrSetMapMode:
            if (need(12)) state.mapMode = static_cast<int>(i32(8));
            continue;
        case kEmrSetWindowExtEx:
            if (need(16)) { state.winExtX = i32(8); state.winExtY = i32(12); }
            continue;
        case kEmrSetWindowOrgEx:
            if (need(16)) { state.winOrgX = i32(8); state.winOrgY = i32(12); }
            continue;
        case kEmrSetViewportExtEx:
            if (need(16)) { state.vpExtX = i32(8); state.vpExtY = i32(12); }
            continue;
        case kEmrSetViewportOrgEx:
            if (need(16)) { state.vpOrgX = i32(8); state.vpOrgY = i32(12); }
            continue;
        case kEmrSaveDc:
            if (saved.size() < 1024) saved.push_back(state);
            continue;
        case kEmrRestoreDc: {
            // A negative index counts back from the latest save.
            const int64_t n = need(12) ? i32(8) : -1;
            const int64_t keep = n < 0 ? static_cast<int64_t>(saved.size()) + n : n - 1;
            if (keep >= 0 && keep < static_cast<int64_t>(saved.size())) {
                state = saved[keep];
                saved.resize(keep);
            }
            continue;
        }
        case kEmrSetWorldTransform:
        case kEmrModifyWorldTransform: {
            if (!need(32)) continue;
            const double m11 = F32(rec.At(8)), m22 = F32(rec.At(20)), dx = F32(rec.At(24)), dy = F32(rec.At(28));
            const uint32_t mode = type == kEmrSetWorldTransform ? 4 : (need(36) ? Le32(rec.At(32)) : 0);
            switch (mode) {
            case 1: state.m11 = state.m22 = 1; state.dx = state.dy = 0; break;                       // identity
            case 2: state.dx += dx * state.m11; state.dy += dy * state.m22; state.m11 *= m11; state.m22 *= m22; break; // left
            case 3: state.dx = state.dx * m11 + dx; state.dy = state.dy * m22 + dy; state.m11 *= m11; state.m22 *= m22; break; // right
            case 4: state.m11 = m11; state.m22 = m22; state.dx = dx; state.dy = dy; break;           // set
            default: break;
            }
            continue;
        }
        case kEmrStretchDiBits:
            if (!need(80)) return Corrupt(kName, "a bitmap record is truncated");
            xd = i32(24); yd = i32(28);
            b.sx = i32(32); b.sy = i32(36); b.sw = i32(40); b.sh = i32(44);
            offBmi = Le32(rec.At(48)); cbBmi = Le32(rec.At(52)); offBits = Le32(rec.At(56)); cbBits = Le32(rec.At(60));
            usage = Le32(rec.At(64));
            b.rop = Le32(rec.At(68));
            wd = i32(72); hd = i32(76);
            b.sourceFromBottom = true;
            break;
        case kEmrSetDiBitsToDevice:
            if (!need(76)) return Corrupt(kName, "a bitmap record is truncated");
            xd = i32(24); yd = i32(28);
            b.sx = i32(32); b.sy = i32(36); b.sw = wd = i32(40); b.sh = hd = i32(44);
            offBmi = Le32(rec.At(48)); cbBmi = Le32(rec.At(52)); offBits = Le32(rec.At(56)); cbBits = Le32(rec.At(60));
            usage = Le32(rec.At(64));
            b.sourceFromBottom = true;
            break;
        case kEmrBitBlt:
        case kEmrStretchBlt:
            if (!need(type == kEmrBitBlt ? 100 : 108)) return Corrupt(kName, "a bitmap record is truncated");
            xd = i32(8 + 16); yd = i32(28); wd = i32(32); hd = i32(36);
            b.rop = Le32(rec.At(40));
            b.sx = i32(44); b.sy = i32(48);
            usage = Le32(rec.At(80));
            offBmi = Le32(rec.At(84)); cbBmi = Le32(rec.At(88)); offBits = Le32(rec.At(92)); cbBits = Le32(rec.At(96));
            b.sw = type == kEmrBitBlt ? wd : i32(100);
            b.sh = type == kEmrBitBlt ? hd : i32(104);
            break;
        default: continue; // drawing records are not rendered
        }
        if (cbBmi != 0) {
            if (!rec.Has(offBmi, cbBmi) || !rec.Has(offBits, cbBits)) return Corrupt(kName, "a bitmap record points outside itself");
            b.info = rec.Slice(offBmi, cbBmi);
            b.bits = rec.Slice(offBits, cbBits);
            b.paletteIndices = usage == 1;
        } else if (type == kEmrStretchDiBits || type == kEmrSetDiBitsToDevice) {
            return Corrupt(kName, "a bitmap record has no bitmap");
        }
        state.Map(static_cast<double>(xd), static_cast<double>(yd), b.x0, b.y0);
        state.Map(static_cast<double>(xd + wd), static_cast<double>(yd + hd), b.x1, b.y1);
        blits.push_back(b);
    }
    bool anyBitmap = false;
    for (const MetaBlit &b : blits) anyBitmap = anyBitmap || b.info.size != 0;
    if (!anyBitmap) return Unsupported(kName, "the metafile holds only drawing commands, which are not rendered");

    // The canvas: the header's inclusive device bounds, else the bitmaps' own bounds.
    MetaView view;
    if (right >= left && bottom >= top && right - left < (1 << 24) && bottom - top < (1 << 24)) {
        view.originX = static_cast<double>(left);
        view.originY = static_cast<double>(top);
        view.width = right - left + 1;
        view.height = bottom - top + 1;
    } else {
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        for (const MetaBlit &b : blits) {
            minX = std::min({minX, b.x0, b.x1});
            maxX = std::max({maxX, b.x0, b.x1});
            minY = std::min({minY, b.y0, b.y1});
            maxY = std::max({maxY, b.y0, b.y1});
        }
        view.originX = minX;
        view.originY = minY;
        view.width = std::max<int64_t>(1, std::llround(std::min(maxX - minX, 1e9)));
        view.height = std::max<int64_t>(1, std::llround(std::min(maxY - minY, 1e9)));
    }
    LimitMetaView(view);
    return PlayMetaBlits(blits, view, target, info, kName);
}

const char *const kEmfExtensions[] = {".emf", nullptr};

Status EncodeEmf(const OstraBitmapView &bitmap, const EncodeOptions &, std::vector<uint8_t> &out)
{
    Status s = CheckBitmapView(bitmap, kName);
    if (!s) return s;
    std::vector<uint8_t> dib;
    s = AppendDib24(bitmap, dib, kName);
    if (!s) return s;
    const uint32_t w = static_cast<uint32_t>(bitmap.width), h = static_cast<uint32_t>(bitmap.height);
    constexpr uint32_t kHeaderBytes = 108, kStretchFixed = 80, kEofBytes = 20;
    const uint64_t total = kHeaderBytes + kStretchFixed + dib.size() + kEofBytes;
    if (total > 0xFFFFFFF0ull) return Fail(ErrorCode::TooLarge, kName, "picture is too large for a metafile");
    // 96-dpi reference device: frame in 0.01 mm, device 1920 x 1080 pixels over 508 x 286 mm.
    auto hundredthsMm = [](uint32_t px) { return static_cast<uint32_t>((static_cast<uint64_t>(px) * 2540 + 48) / 96); };

    out.clear();
    out.reserve(total);
    PutLe32(out, kEmrHeader);
    PutLe32(out, kHeaderBytes);
    PutLe32(out, 0); PutLe32(out, 0); PutLe32(out, w - 1); PutLe32(out, h - 1);    // bounds, inclusive
    PutLe32(out, 0); PutLe32(out, 0);
    PutLe32(out, hundredthsMm(w) - 1); PutLe32(out, hundredthsMm(h) - 1);           // frame, inclusive
    PutLe32(out, kSignature);
    PutLe32(out, 0x10000);                       // version
    PutLe32(out, static_cast<uint32_t>(total));  // bytes
    PutLe32(out, 3);                             // records
    PutLe16(out, 1);                             // handles (index 0 is reserved)
    PutLe16(out, 0);
    PutLe32(out, 0); PutLe32(out, 0);            // no description
    PutLe32(out, 0);                             // no palette
    PutLe32(out, 1920); PutLe32(out, 1080);      // reference device, pixels
    PutLe32(out, 508); PutLe32(out, 286);        // and millimetres
    PutLe32(out, 0); PutLe32(out, 0); PutLe32(out, 0); // no pixel format, not OpenGL
    PutLe32(out, 508000); PutLe32(out, 286000);  // micrometres

    const uint32_t recordBytes = kStretchFixed + static_cast<uint32_t>(dib.size());
    PutLe32(out, kEmrStretchDiBits);
    PutLe32(out, recordBytes);
    PutLe32(out, 0); PutLe32(out, 0); PutLe32(out, w - 1); PutLe32(out, h - 1); // bounds
    PutLe32(out, 0); PutLe32(out, 0);            // destination x, y
    PutLe32(out, 0); PutLe32(out, 0);            // source x, y
    PutLe32(out, w); PutLe32(out, h);            // source size
    PutLe32(out, kStretchFixed);                 // header offset and size
    PutLe32(out, 40);
    PutLe32(out, kStretchFixed + 40);            // bits offset and size
    PutLe32(out, static_cast<uint32_t>(dib.size() - 40));
    PutLe32(out, 0);                             // DIB_RGB_COLORS
    PutLe32(out, 0x00CC0020);                    // SRCCOPY
    PutLe32(out, w); PutLe32(out, h);            // destination size
    out.insert(out.end(), dib.begin(), dib.end());

    PutLe32(out, kEmrEof);
    PutLe32(out, kEofBytes);
    PutLe32(out, 0);  // palette entries
    PutLe32(out, 16); // their offset
    PutLe32(out, kEofBytes);
    return Status::Ok();
}

} // namespace

const Reader kEmfReader = {kName, 18, SniffEmf, DecodeEmf};
const Writer kEmfWriter = {kName, kEmfExtensions, EncodeEmf};

} // namespace oimg
