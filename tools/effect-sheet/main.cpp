// effect_sheet OLD.jpg NEW.jpg OUT-PREFIX [p1 p2 ...]
//
// Renders every transition effect between two photos as contact-sheet pages OUT-PREFIX-<k>.png:
// one row per effect, one column per direction d = 0..3 (left, right, top, bottom; the variant
// follows d) for each progress asked (default 33 and 66). Each cell runs the transition's frames
// up to that progress on a small copy of the old photo, as the slideshow does on screen.
#include "slideshow/PSEffect.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <cstdio>

using namespace ostra;

namespace {

// Cell size of each frame, width of the label column, header height and effects per page; cells
// and rows are spaced 4 pixels apart.
constexpr int kCellW = 240, kCellH = 135, kLabelW = 200, kHeadH = 24, kRowsPerPage = 13;

Bitmap Load(const QString &path)
{
    QImage img(path);
    if (img.isNull()) return {};
    // Fills the cell completely by scaling until both sides cover it, then crops the centre. For
    // example, a 4000x3000 photo becomes 240x180 and is cut to rows 22 to 156.
    img = img.scaled(kCellW, kCellH, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    img = img.copy((img.width() - kCellW) / 2, (img.height() - kCellH) / 2, kCellW, kCellH);
    return Bitmap::FromQImage(img);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: effect_sheet OLD.jpg NEW.jpg OUT-PREFIX [progress ...]\n");
        return 2;
    }
    const Bitmap oldPic = Load(args[1]), newPic = Load(args[2]);
    if (oldPic.Empty() || newPic.Empty()) {
        std::fprintf(stderr, "effect_sheet: cannot read the two photos\n");
        return 1;
    }
    QList<int> progress;
    for (int i = 4; i < args.size(); ++i) progress << args[i].toInt();
    // Without progress arguments, two column groups are drawn, at 33 and 66.
    if (progress.isEmpty()) progress = {33, 66};

    // Four direction columns per progress value, so the defaults give 8 columns.
    const int cols = 4 * static_cast<int>(progress.size());
    const char *sides[4] = {"d0 左", "d1 右", "d2 上", "d3 下"};
    // Pages hold 13 effects each, numbered from 1; with 30 effects, for example, the pages would
    // cover 1-13, 14-26 and 27-30.
    for (int page = 0; page * kRowsPerPage < kEffectCount; ++page) {
        const int first = page * kRowsPerPage + 1, last = std::min(kEffectCount, first + kRowsPerPage - 1);
        QImage sheet(kLabelW + cols * (kCellW + 4), kHeadH + (last - first + 1) * (kCellH + 4), QImage::Format_RGB32);
        sheet.fill(Qt::darkGray);
        QPainter painter(&sheet);
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(Qt::white);
        for (int c = 0; c < cols; ++c)
            painter.drawText(kLabelW + c * (kCellW + 4) + 4, 17,
                             QStringLiteral("p=%1 %2").arg(progress[c / 4]).arg(QString::fromUtf8(sides[c % 4])));
        for (int n = first; n <= last; ++n) {
            const int y = kHeadH + (n - first) * (kCellH + 4);
            painter.drawText(QRect(4, y, kLabelW - 8, kCellH), Qt::AlignVCenter | Qt::TextWordWrap,
                             QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(TransitionEffects[n - 1].Name)));
            for (int c = 0; c < cols; ++c) {
                TEffectState st;
                // Axis is 0 for directions 0 and 1 and 1 for directions 2 and 3. Effect 27 gets
                // variants 2 to 5 instead of 0 to 3 in every column group after the first.
                st.Direction = c % 4, st.Axis = st.Direction >> 1, st.Variant = c % 4 + (n == 27 && c >= 4 ? 2 : 0);
                // A seed fixed per effect and column makes random effects draw the same frames on
                // every run.
                st.Rng.SetSeed(static_cast<uint32_t>(n * 100 + c));
                Bitmap frame = oldPic;
                // Effect 1 advances one percent per call and the others three. At progress 33 an
                // effect other than 1 runs 11 frames, at 3, 6, ... 33; a progress below the step
                // runs none and leaves the old photo.
                const int step = n == 1 ? 1 : 3;
                // Each call draws onto the frame left by the previous one, so the cell shows the
                // accumulated result.
                for (int p = step; p <= progress[c / 4]; p += step) RunEffect(n, frame, newPic, step, p, st);
                painter.drawImage(kLabelW + c * (kCellW + 4), y, frame.AsQImage());
            }
        }
        painter.end();
        const QString out = QStringLiteral("%1-%2.png").arg(args[3]).arg(page + 1);
        if (!sheet.save(out)) {
            std::fprintf(stderr, "effect_sheet: cannot write %s\n", qPrintable(out));
            return 1;
        }
        std::printf("%s\n", qPrintable(out));
    }
    return 0;
}
