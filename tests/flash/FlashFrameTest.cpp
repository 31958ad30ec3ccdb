// The Flash frame: the message without the plugin, then (when the plugin and its player are
// built and the web engine starts) movies built from bytes played in a real window.
#include "TestFiles.h"
#include "ViewerWindow.h"
#include "WindowTestUtil.h"
#include "codec/uOstraLoadImageDll.h"
#include "FlashUrlRules.h"
#include "SwfSeek.h"
#include "common/AppGlobals.h"
#include "viewer/frames/uMirelFrmFlashLoader.h"
#include "viewer/view/ImageCC.h"
#include "viewer/window/uView.h"

#include <QAction>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QtEndian>
#ifdef OSTRA_HAVE_WEBENGINE
#include <QWebEnginePage>
#include <QWebEngineView>
#endif
#include <bit>
#include <gtest/gtest.h>

// The web engine's own code frees some objects through a base without a virtual destructor;
// that is not ours to fix, and it would stop every sanitized run that plays a movie.
extern "C" const char *__asan_default_options() { return "new_delete_type_mismatch=0:detect_leaks=0"; }

namespace ostra::test {
namespace {

// Bits, most significant first, as SWF records pack them.
class TBits {
public:
    // Appends the low n bits of v, highest first; higher bits of v are dropped, so U(5, 2) writes
    // 0 then 1.
    void U(quint32 v, int n)
    {
        for (int i = n - 1; i >= 0; --i) bits_.push_back((v >> i) & 1);
    }
    // Keeps the two's-complement low n bits, so S(-2, 4) writes 1110; n stays below 32 here
    // because the mask shifts 1u by n.
    void S(qint32 v, int n) { U(quint32(v) & ((1u << n) - 1), n); }
    QByteArray Bytes() const
    {
        QByteArray out;
        for (size_t i = 0; i < bits_.size(); i += 8) {
            int b = 0;
            // Bits past the end read as zero, so the last byte is padded on the right and a record
            // always ends on a byte boundary; 10 bits give two bytes.
            for (size_t k = 0; k < 8; ++k) b = (b << 1) | (i + k < bits_.size() ? bits_[i + k] : 0);
            out.append(char(b));
        }
        return out;
    }

private:
    std::vector<int> bits_;
};

// Width of a signed field that holds every value: at least 2, else the largest magnitude's bit
// width plus a sign bit; 2000 needs 11 bits plus 1, so 12.
int BitsFor(std::initializer_list<int> values)
{
    int n = 2;
    for (int v : values) n = std::max(n, int(std::bit_width(quint32(std::abs(v)))) + 1);
    return n;
}

// A 5-bit field width, then the four edges in that width. For the 8000 x 6000 stage the width is
// 14 (8000 is below 8192, so 13 bits plus sign), giving 5 + 56 = 61 bits, padded to 8 bytes.
QByteArray Rect(int x0, int x1, int y0, int y1)
{
    TBits b;
    const int n = BitsFor({x0, x1, y0, y1});
    b.U(n, 5);
    for (int v : {x0, x1, y0, y1}) b.S(v, n);
    return b.Bytes();
}

// The 16-bit header holds the code above the low six bits and the length in them. Bodies under 63
// bytes fit there (code 2 with 40 bytes gives 168); longer ones put 63 in the low bits and a
// 32-bit little-endian length after.
QByteArray Tag(int code, const QByteArray &body)
{
    QByteArray out(2, 0);
    if (body.size() < 63) {
        qToLittleEndian<quint16>(quint16((code << 6) | body.size()), out.data());
    } else {
        qToLittleEndian<quint16>(quint16((code << 6) | 63), out.data());
        QByteArray len(4, 0);
        qToLittleEndian<quint32>(body.size(), len.data());
        out += len;
    }
    return out + body;
}

// Little-endian 16 bits; values outside 0..65535 are cut by the cast.
QByteArray U16(int v)
{
    QByteArray b(2, 0);
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}

// DefineShape: a w x h rectangle of one colour.
QByteArray Shape(int id, QColor c, int w, int h)
{
    // Character id, then bounds from the origin to (w, h) in the shape's own units.
    QByteArray body = U16(id) + Rect(0, w, 0, h);
    // A fixed prefix, then the colour's red, green and blue bytes and a zero byte.
    body += QByteArray::fromHex("0100") + char(c.red()) + char(c.green()) + char(c.blue()) + char(0);
    TBits b;
    b.U(1, 4), b.U(0, 4);                                  // one fill bit, no line bits
    b.U(0, 1), b.U(0, 1), b.U(0, 1), b.U(1, 1), b.U(0, 1), b.U(1, 1); // fill 1 and move to
    // Move to (0, 0) in 2-bit fields, then select fill 1 in the single fill bit declared above, so
    // the edges below enclose the colour.
    b.U(2, 5), b.S(0, 2), b.S(0, 2), b.U(1, 1);
    // Straight edge: its width stored as n - 2 in four bits, a flag set only for a vertical edge,
    // then the one non-zero delta; edge(2000, 0) stores 10, flag 0 and a 12-bit dx.
    const auto edge = [&b](int dx, int dy) {
        const int n = BitsFor({dx, dy});
        b.U(1, 1), b.U(1, 1), b.U(n - 2, 4), b.U(0, 1), b.U(dx ? 0 : 1, 1), b.S(dx ? dx : dy, n);
    };
    // Right, down, left, up: the path ends where it began, closing the w x h square.
    edge(w, 0), edge(0, h), edge(-w, 0), edge(0, -h);
    // Six zero bits end the record list before the padding.
    b.U(0, 6);
    return Tag(2, body + b.Bytes());
}

// With a character id the tag places that character at the depth; without one it moves whatever
// already stands there. The matrix has no scale or rotation fields, only a translation in n-bit
// fields.
QByteArray Place(int depth, int x, int y, int character = 0)
{
    TBits m;
    const int n = BitsFor({x, y});
    m.U(0, 1), m.U(0, 1), m.U(n, 5), m.S(x, n), m.S(y, n);
    // 0x04 says a matrix follows; 0x02 or 0x01 is chosen by whether an id is written after the
    // depth.
    const char flags = char(0x04 | (character ? 0x02 : 0x01));
    return Tag(26, QByteArray(1, flags) + U16(depth) + (character ? U16(character) : QByteArray()) + m.Bytes());
}

// A 400 x 300 movie at 12 frames a second: a red square crossing a white stage.
QByteArray MovingSquareSwf(int frames)
{
    // Units are 20 to a pixel, so the stage is 8000 x 6000 and the square, 2000 units, is 100
    // pixels wide.
    const int w = 400 * 20, h = 300 * 20;
    // Tag 9 carries the white background ahead of the shape, which becomes character 1.
    QByteArray body = Tag(9, QByteArray::fromHex("ffffff")) + Shape(1, QColor(220, 40, 40), 2000, 2000);
    for (int i = 0; i < frames; ++i) {
        // Frame 0 places character 1; later frames only move it, x rising from 0 to 6000 so the
        // last frame touches the right edge. With 48 frames, frame 30 sits at 6000 * 30 / 47 =
        // 3829, about 0.479 of the stage width, as the screen check below expects. With one frame
        // only the first branch runs, so frames - 1 is never a divisor.
        body += i == 0 ? Place(1, 0, 2000, 1) : Place(1, (w - 2000) * i / (frames - 1), 2000);
        // One empty tag 1 closes each frame.
        body += Tag(1, {});
    }
    // An empty tag 0 ends the list; Tags() returns it as the last entry.
    body += Tag(0, {});
    // Frame rate in 8.8 fixed point, 12 << 8 for 12 per second, then the frame count.
    const QByteArray header = Rect(0, w, 0, h) + U16(12 << 8) + U16(frames);
    // Plain signature and version 8.
    QByteArray out("FWS\x08", 4);
    QByteArray len(4, 0);
    // The length counts the whole file, its own 8 leading bytes included.
    qToLittleEndian<quint32>(quint32(8 + header.size() + body.size()), len.data());
    return out + len + header + body;
}

// The tags of a movie after its header: (code, body) in order.
int HeaderEnd(const QByteArray &swf) { return 8 + (5 + 4 * ((static_cast<unsigned char>(swf[8]) >> 3) & 0x1f) + 7) / 8 + 4; }

// Starts where HeaderEnd puts the end of the header, read from the rectangle's 5-bit width: 14 for
// MovingSquareSwf, so 8 + 8 + 4 = 20. Stops when fewer than 2 bytes remain; a length running past
// the end gives a short body from mid().
QList<QPair<int, QByteArray>> Tags(const QByteArray &swf)
{
    QList<QPair<int, QByteArray>> tags;
    for (qsizetype at = HeaderEnd(swf); at + 2 <= swf.size();) {
        const quint16 head = qFromLittleEndian<quint16>(swf.constData() + at);
        qsizetype len = head & 0x3f;
        at += 2;
        // 63 in the low bits means a 32-bit length follows the header.
        if (len == 0x3f) len = qFromLittleEndian<quint32>(swf.constData() + at), at += 4;
        tags.append({head >> 6, swf.mid(at, len)});
        at += len;
    }
    return tags;
}

TEST(SwfSeek, FirstFrameJumpsToTheWantedOne)
{
    const QByteArray movie = MovingSquareSwf(10);
    // A copy of the movie that starts at frame 7 and plays on.
    const std::optional<QByteArray> patched = SwfStartingAt(movie, 7, true);
    ASSERT_TRUE(patched);
    EXPECT_EQ(patched->left(4), movie.left(4));
    // The length field is rewritten to the patched size.
    EXPECT_EQ(qFromLittleEndian<quint32>(patched->constData() + 4), quint32(patched->size()));
    const auto tags = Tags(*patched);
    ASSERT_FALSE(tags.isEmpty());
    EXPECT_EQ(tags.first().first, 12); // DoAction: GotoFrame 7, Play
    // The body checked at 171 differs from this one in a single byte, so the flag changes only
    // what follows the jump.
    EXPECT_EQ(tags.first().second, QByteArray::fromHex("81020007000600"));
    // Every original tag, End included, follows the new one unchanged, so exactly one tag is
    // added.
    EXPECT_EQ(tags.mid(1), Tags(movie));
    // Skips the inserted tag's 2-byte header to read its body.
    EXPECT_EQ(SwfStartingAt(movie, 7, false)->mid(HeaderEnd(movie) + 2, 7), QByteArray::fromHex("81020007000700"));

    // A packed movie comes back unpacked with the same tags after the jump.
    QByteArray packed = movie.left(8);
    // 'C' marks everything from byte 8 on as zlib data; the first 8 bytes stay plain.
    packed[0] = 'C';
    packed += qCompress(movie.mid(8)).mid(4); // without Qt's size prefix: a plain zlib stream
    const std::optional<QByteArray> fromPacked = SwfStartingAt(packed, 7, true);
    ASSERT_TRUE(fromPacked);
    // Byte-equal to the patch of the plain movie, so a packed input comes back plain, with the 'F'
    // signature.
    EXPECT_EQ(*fromPacked, *patched);

    // FileAttributes stays first; ActionScript 3 movies are left alone.
    const int headerEnd = HeaderEnd(movie);
    QByteArray withAttributes = movie;
    // 4411 is the little-endian header 0x1144: 0x1144 >> 6 = 69 and the low six bits give length
    // 4, so four body bytes follow.
    withAttributes.insert(headerEnd, QByteArray::fromHex("4411") + QByteArray::fromHex("00000000"));
    // The jump must land after tag 69, not before it.
    const auto attrTags = Tags(*SwfStartingAt(withAttributes, 2, true));
    EXPECT_EQ(attrTags.at(0).first, 69);
    EXPECT_EQ(attrTags.at(1).first, 12);
    QByteArray as3 = movie;
    // Only the body's first byte differs from the accepted case, and SwfStartingAt refuses this
    // movie rather than patching it.
    as3.insert(headerEnd, QByteArray::fromHex("4411") + QByteArray::fromHex("08000000"));
    EXPECT_FALSE(SwfStartingAt(as3, 2, true));

    // Empty input, a picture signature, a header with nothing after it, a packed stream that does
    // not inflate and a third signature must each give nothing.
    for (const QByteArray &bad : {QByteArray(), QByteArray("GIF89a"), QByteArray("FWS\x08", 4), QByteArray("CWS\x08\xff\xff\xff\x7fxx", 10),
                                  QByteArray("ZWS\x0d\x10\x00\x00\x00", 8)})
        EXPECT_FALSE(SwfStartingAt(bad, 1, true)) << bad.toHex().toStdString();
    // A negative frame, or one beyond any 16-bit frame count, is refused too.
    EXPECT_FALSE(SwfStartingAt(movie, -1, true));
    EXPECT_FALSE(SwfStartingAt(movie, 70000, true));
}

class FlashFrame : public ::testing::Test {
protected:
    // If an earlier suite already loaded the image library, it is not loaded a second time.
    static void SetUpTestSuite()
    {
        if (OstraImageDllLoaded()) return;
        ASSERT_TRUE(LoadOstraImageDllFrom(BinDir() + QStringLiteral("/OstraImage.so"), nullptr))
            << OstraImageDllError().toStdString();
    }
    // Each test starts from default startup state, so settings left by another test do not carry
    // over.
    void SetUp() override { Startup() = StartupState{}; }
    // The window goes before the fixture's temp folder is removed.
    void TearDown() override { view_.reset(); }

    TempFolder dir_;
    std::unique_ptr<TfmView> view_;
};

// Only plain names directly under player/ and movie URLs are classified; traversal, its
// percent-encoded form, subfolders, dot names, an empty name, other hosts and other schemes are
// refused, and every row but the player files expects an empty FileName.
TEST(FlashUrlRules, OnlyThePlayersFilesAndTheMovie)
{
    struct Row {
        const char *url;
        TFlashRequestKind kind;
        const char *name;
    } rows[] = {
        {"ostraflash://player/ruffle.js", frkPlayerFile, "ruffle.js"},
        {"ostraflash://player/index.html", frkPlayerFile, "index.html"},
        {"ostraflash://movie/3.swf", frkMovie, ""},
        {"ostraflash://player/../etc/passwd", frkRefused, ""},
        {"ostraflash://player/%2e%2e%2fsecret", frkRefused, ""},
        {"ostraflash://player/sub/x.js", frkRefused, ""},
        {"ostraflash://player/.hidden", frkRefused, ""},
        {"ostraflash://player/", frkRefused, ""},
        {"ostraflash://other/x.js", frkRefused, ""},
        {"file:///etc/passwd", frkRefused, ""},
        {"http://example.com/a.swf", frkRefused, ""},
    };
    for (const Row &r : rows) {
        const TFlashRequest got = ClassifyFlashRequest(QUrl(QString::fromLatin1(r.url)));
        EXPECT_EQ(got.Kind, r.kind) << r.url;
        EXPECT_EQ(got.FileName, QString::fromLatin1(r.name)) << r.url;
    }
    // Blob URLs of the player's own origin pass, as do the page and movie URLs built by the code;
    // the schemes below do not.
    EXPECT_TRUE(FlashRequestAllowed(QUrl(QStringLiteral("blob:ostraflash://player/1234"))));
    EXPECT_TRUE(FlashRequestAllowed(FlashPlayerPageUrl()));
    EXPECT_TRUE(FlashRequestAllowed(FlashMovieUrl(1)));
    for (const char *u : {"https://example.com/", "ws://127.0.0.1:1/", "file:///tmp/x", "ftp://h/x", "qrc:/x"})
        EXPECT_FALSE(FlashRequestAllowed(QUrl(QString::fromLatin1(u)))) << u;
}

TEST_F(FlashFrame, WithoutThePluginAMovieShowsAMessage)
{
    QWidget area;
    area.resize(300, 200);
    // dir_.Path() is passed as the plugin folder; the temp folder holds no plugin, which forces
    // the message.
    TFlashFrameLoader loader(&area, dir_.Path(), nullptr);
    loader.OpenMovie(dir_.Write(QStringLiteral("m.swf"), MovingSquareSwf(4)), area.rect());
    // IsShown is true even when only the message is showing.
    EXPECT_TRUE(loader.IsShown());
    auto *message = area.findChild<QLabel *>(QStringLiteral("FlashMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->text().startsWith(QStringLiteral("无法播放 Flash 动画")));
    // The message names the library it could not find.
    EXPECT_TRUE(message->text().contains(QStringLiteral("libostraflash.so"))) << message->text().toStdString();
    // Closing hides the label without deleting it, so the pointer stays valid for the check below.
    loader.CloseMovie();
    EXPECT_FALSE(loader.IsShown());
    EXPECT_TRUE(message->isHidden());
}

TEST_F(FlashFrame, MoviePlaysPausesStopsAndGivesWayToAPicture)
{
    // Skips rather than fails when the plugin or the player is absent.
    if (!QFileInfo::exists(BinDir() + QStringLiteral("/libostraflash.so")) ||
        !QFileInfo::exists(BinDir() + QStringLiteral("/ruffle/ruffle.js")))
        GTEST_SKIP() << "the Flash plugin or its player is not built";
    // The web engine and the screen grab below need a real X display.
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs a display: run with QT_QPA_PLATFORM=xcb under Xvfb";
    // 48 frames, so the track bar's maximum should become 47.
    const QString movie = dir_.Write(QStringLiteral("a.swf"), MovingSquareSwf(48));
    QImage pic(32, 32, QImage::Format_RGB32);
    pic.fill(Qt::green);
    const QString still = dir_.File(QStringLiteral("b.png"));
    ASSERT_TRUE(pic.save(still));

    // The plugin lives beside the program, not beside the tests.
    ASSERT_TRUE(pic.save(dir_.File(QStringLiteral("0.png"))));
    // The window opens on a picture first, so the movie arrives through the normal open path.
    TfmView &v = StartWindow(view_, dir_.File(QStringLiteral("0.png")));
    // Replaces the window's frame loader with one hosted in v.ScrollBoxView.
    v.SetFlashFrame(std::make_unique<TFlashFrameLoader>(v.ScrollBoxView, BinDir(), nullptr));
    v.OpenFile(movie, false);
    ASSERT_TRUE(WaitUntil([&] { return WindowIdle(&v) && v.CurrentFile() == movie; }));
    ASSERT_TRUE(v.FlashFrame().IsShown());
    // The picture view is hidden while the movie shows.
    EXPECT_FALSE(v.ImageCC1->isVisible());
    auto *frame = v.findChild<QWidget *>(QStringLiteral("FrameFlash"));
    ASSERT_NE(frame, nullptr);
    auto *track = frame->findChild<QSlider *>(QStringLiteral("TrackBar1"));
    const auto button = [&](const char *name) { return frame->findChild<QToolButton *>(QString::fromLatin1(name)); };
    const auto item = [&](const char *name) { return frame->findChild<QAction *>(QString::fromLatin1(name)); };

    // Plays: the track bar learns the frame count and follows the frames.
    ASSERT_TRUE(WaitUntil([&] { return track->maximum() == 47; }, 60000)) << track->maximum();
    // Frame 6 is half a second of play at 12 frames a second.
    ASSERT_TRUE(WaitUntil([&] { return track->value() >= 6; }, 10000)) << track->value();

#ifdef OSTRA_HAVE_WEBENGINE
    // The page reaches its own files and nothing else.
    auto *web = frame->findChild<QWebEngineView *>(QStringLiteral("FlashControl"));
    ASSERT_NE(web, nullptr);
    // Set by the script's callback; stays empty until it has run.
    QString probe;
    // Synchronous requests: a thrown error or an empty answer both count as refused, so only
    // ruffle.js should load.
    web->page()->runJavaScript(QStringLiteral(R"JS(
        (function () {
          function get(u) {
            try { const x = new XMLHttpRequest(); x.open("GET", u, false); x.send();
                  return x.responseText.length > 0 ? "loaded" : "refused"; }
            catch (e) { return "refused"; }
          }
          return ["ostraflash://player/ruffle.js", "file:///etc/hostname", "http://127.0.0.1:9/",
                  "ostraflash://player/%2e%2e%2fruffle.js", "ostraflash://elsewhere/ruffle.js"].map(get).join(",");
        })())JS"),
                               [&probe](const QVariant &v) { probe = v.toString(); });
    ASSERT_TRUE(WaitUntil([&] { return !probe.isEmpty(); }, 20000));
    EXPECT_EQ(probe, QStringLiteral("loaded,refused,refused,refused,refused"));
#endif

    // Pause holds the position.
    button("BtnPauseFlash")->click();
    // The short wait lets frames already under way arrive before the position is taken.
    QTest::qWait(400);
    const int held = track->value();
    // A further second at 12 frames a second would move about 12 frames if the pause did not hold.
    QTest::qWait(1000);
    EXPECT_EQ(track->value(), held);

    // A seek while paused shows that frame and holds it there.
    track->setValue(30);
    QTest::qWait(2500);
    EXPECT_EQ(track->value(), 30);
#ifdef OSTRA_HAVE_WEBENGINE
    {
        // Where the square stands across the stage (4:3, fitted and centred in the view).
        QWidget *web = frame->findChild<QWebEngineView *>(QStringLiteral("FlashControl"));
        // Grabs the view's own area from the screen in global coordinates.
        const QPoint at0 = web->mapToGlobal(QPoint(0, 0));
        const QImage shot = web->screen()->grabWindow(0, at0.x(), at0.y(), web->width(), web->height()).toImage();
        // Starts past the right edge; if no red pixel is found it stays there and the check below
        // fails.
        int redLeft = shot.width();
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Strong red with weak green and blue, matching the 220, 40, 40 square.
                if (c.red() > 180 && c.green() < 90 && c.blue() < 90) redLeft = std::min(redLeft, x);
            }
        // The 4:3 stage is fitted inside the view and centred, so its width is the smaller of the
        // view width and height * 4 / 3.
        const double stageW = std::min<double>(shot.width(), shot.height() * 4.0 / 3.0);
        const double stageLeft = (shot.width() - stageW) / 2;
        // The square's left edge as a share of the stage: 30 of 47 steps across 6000 of 8000
        // units, about 0.479, within 0.04.
        EXPECT_NEAR((redLeft - stageLeft) / stageW, 0.75 * 30 / 47, 0.04) << redLeft << " of " << shot.width();
    }
#endif

    // Stop releases the player; play starts the movie again from its first frame.
    button("BtnStopFlash")->click();
    // Stop resets the bar at once, without waiting.
    EXPECT_EQ(track->value(), 0);
    EXPECT_EQ(frame->findChild<QWidget *>(QStringLiteral("FlashControl")), nullptr);
    button("BtnPlayFlash")->click();
    // Waits for the new player to report the frame count and make progress.
    ASSERT_TRUE(WaitUntil([&] { return track->maximum() == 47 && track->value() >= 3; }, 60000));
    // Below 30 shows it began again from the first frame, not from the seek point.
    EXPECT_LT(track->value(), 30);

    // "放大" while "拉伸显示" is checked unchecks it first.
    item("NViewStretch")->trigger();
    EXPECT_TRUE(item("NViewStretch")->isChecked());
    item("NViewZoomIn")->trigger();
    EXPECT_FALSE(item("NViewStretch")->isChecked());
#ifdef OSTRA_HAVE_WEBENGINE
    // The window's zoom commands reach the movie: enlarge by 100/80 each, fit restores.
    const auto zoom = [&] {
        double z = -1;
        bool done = false;
        frame->findChild<QWebEngineView *>(QStringLiteral("FlashControl"))
            ->page()
            ->runJavaScript(QStringLiteral("ostra.state().zoom"), [&](const QVariant &r) {
                z = r.toDouble();
                done = true;
            });
        EXPECT_TRUE(WaitUntil([&] { return done; }, 10000));
        return z;
    };
    // The zoom-in above already applied one step: 100 / 80 = 1.25.
    EXPECT_DOUBLE_EQ(zoom(), 1.25);
    v.NFitScreenClick(8); // 放大
    // Another step: 1.25 * 1.25 = 1.5625.
    EXPECT_DOUBLE_EQ(zoom(), 1.5625);
    v.NFitScreenClick(9); // 缩小
    EXPECT_DOUBLE_EQ(zoom(), 1.25);
    v.NFitScreenClick(7); // 最佳显示
    // Fit brings the zoom back to 1.
    EXPECT_DOUBLE_EQ(zoom(), 1.0);
#endif

    // The same movie again keeps the track bar and only plays.
    ASSERT_TRUE(WaitUntil([&] { return track->value() >= 10; }, 10000));
    v.ReloadCurrent();
    ASSERT_TRUE(WaitUntil([&] { return WindowIdle(&v); }));
    EXPECT_EQ(track->maximum(), 47);
    // It was at least 10 before the reload; at least 8 after it means playback was not started
    // over.
    EXPECT_GE(track->value(), 8);

    // A picture closes the frame.
    v.OpenFile(still, false);
    ASSERT_TRUE(WaitUntil([&] { return WindowIdle(&v) && v.CurrentFile() == still; }));
    // The picture closes the frame and brings the picture view back.
    EXPECT_FALSE(v.FlashFrame().IsShown());
    EXPECT_TRUE(frame->isHidden());
    EXPECT_TRUE(v.ImageCC1->isVisible());
}

} // namespace
} // namespace ostra::test
