// Picture-format classification and the file-dialog filters.
#include "uQuellMirelLib.h"

#include "OstraFormats.h"

namespace ostra {

// Each classifier in this file funnels into this call: the QString overload, IsImageFile and
// CanSaveFormat all go through GetImageFormat. So the table behind ImageFormatOfName alone decides
// what counts as a picture and what can be saved.
int GetImageFormat(const std::string &fileName)
{
    return ImageFormatOfName(fileName);
}

// The name is converted to UTF-8 through toStdString, so both overloads classify the same name the
// same way.
int GetImageFormat(const QString &fileName) { return GetImageFormat(fileName.toStdString()); }
// Code 0 is the only "not a picture" answer, so any non-zero code counts as an image.
bool IsImageFile(const std::string &fileName) { return GetImageFormat(fileName) != 0; }
bool IsImageFile(const QString &fileName) { return GetImageFormat(fileName) != 0; }

bool CanSaveFormat(const std::string &fileName)
{
    // The code is cast straight to TImageFormat, so a name that is not a picture is asked about as
    // format 0.
    return CanSaveImageFormat(TImageFormat(GetImageFormat(fileName)));
}

bool CanSaveFormat(const QString &fileName) { return CanSaveFormat(fileName.toStdString()); }

namespace {

// "*.a;*.b" from a row's ".a .b".
QString PatternsOf(const TImageFormatRow &row)
{
    // The row's extensions are split at single spaces, and each part gets a leading "*". The parts
    // are then joined with ";", so ".jxl .jxr" becomes "*.jxl;*.jxr".
    QString out;
    for (const QString &ext : QString::fromUtf8(row.Extensions.data(), qsizetype(row.Extensions.size())).split(' ')) {
        if (!out.isEmpty()) out += QLatin1Char(';');
        out += QLatin1Char('*') + ext;
    }
    return out;
}

// The designed filters, then the formats added to the table since: their patterns join the
// first (default) filter when common, and each gets an entry of its own at the end.
QList<TFilterEntry> BuildOpenFilterEntries(QList<TFilterEntry> designed)
{
    // Rows with an empty FilterName get no filter of their own and add nothing to the first entry.
    for (const TImageFormatRow &row : kImageFormats) {
        if (row.FilterName.empty()) continue;
        const QString patterns = PatternsOf(row);
        // Requires `designed` to hold at least one entry, since index 0 is written without a
        // check. A common row with ".a .b" extends it by ";*.a;*.b".
        if (row.Common) designed[0].Patterns += QLatin1Char(';') + patterns;
        // The new description copies the designed style, with no space before the parenthesis. A
        // FilterName "X" with ".a .b" gives "X(*.a;*.b)" and patterns "*.a;*.b".
        designed.append({QString::fromUtf8(row.FilterName.data(), qsizetype(row.FilterName.size())) +
                             QLatin1Char('(') + patterns + QLatin1Char(')'),
                         patterns});
    }
    return designed;
}

} // namespace

const QList<TFilterEntry> &OpenFilterEntries()
{
    // This is a function-local static, so it is built once, on the first call, and every later
    // call returns the same list. The order of the designed entries below is the order of the
    // dialog's filters. The first entry is the one that absorbs common table rows.
    static const QList<TFilterEntry> entries = BuildOpenFilterEntries({
        {QStringLiteral("常用图片格式"),
         "*.bmp;*.dib;*.rle;*.jpg;*.jpeg;*.jpe;*.jif;*.jfif;*.thm;*.tbi;*.gif;*.png;*.tif;*.tiff;"
         "*.fax;*.g3f;*.g3n;*.swf;*.psd;*.pdd"},
        {QStringLiteral("相机原始格式RAW"),
         "*.cr2;*.crw;*.nef;*.nrw;*.arw;*.srf;*.sr2;*.orf;*.pef;*.raf;*.rw2;*.raw;*.bay;*.dcr;"
         "*.kdc;*.mrw;*.o32;*.x3f;*.erf;*.mef;*.dng;*.mos;*.fff;*.cs1;*.3fr"},
        {QStringLiteral("其它图片格式"),
         "*.psp;*.tga;*.targa;*.pcx;*.dcx;*.pbm;*.pgm;*.ppm;*.pcd;*.sgi;*.bw;*.rgb;*.rgba;*.wmf;"
         "*.emf;*.ico;*.cur;*.wbmp;*.wbm"},
        {QStringLiteral("Windows位图(*.bmp;*.dib;*.rle)"), "*.bmp;*.dib;*.rle"},
        {QStringLiteral("JPEG图形(*.jpg;*.jpeg;*.jpe;*.jif;*.jfif;*.thm;*.tbi)"),
         "*.jpg;*.jpeg;*.jpe;*.jif;*.jfif;*.thm;*.tbi"},
        {QStringLiteral("CompuServe GIF(*.gif)"), "*.gif"},
        {QStringLiteral("Portable网络图形(*.png)"), "*.png"},
        {QStringLiteral("TIFF 图形(*.tif;*.tiff;*.fax;*.g3f;*.g3n)"), "*.tif;*.tiff;*.fax;*.g3f;*.g3n"},
        {QStringLiteral("Photoshop(*.psd;*.pdd)"), "*.psd;*.pdd"},
        {QStringLiteral("Paintshop Pro图形(*.psp)"), "*.psp"},
        {QStringLiteral("Flash(*.swf)"), "*.swf"},
        {QStringLiteral("Targa 图形(*.tga;*.targa)"), "*.tga;*.targa"},
        {QStringLiteral("Canon RAW(*.cr2;*.crw)"), "*.cr2;*.crw"},
        {QStringLiteral("Nikon RAW(*.nef;*.nrw)"), "*.nef;*.nrw"},
        {QStringLiteral("Sony RAW(*.arw;*.srf;*.sr2)"), "*.arw;*.srf;*.sr2"},
        {QStringLiteral("Olympus RAW(*.orf)"), "*.orf"},
        {QStringLiteral("Pentax RAW(*.pef)"), "*.pef"},
        {QStringLiteral("Fujifilm RAW(*.raf)"), "*.raf"},
        {QStringLiteral("Panasonic RAW(*.rw2;*.raw)"), "*.rw2;*.raw"},
        {QStringLiteral("Casio RAW(*.raw;*.bay)"), "*.raw;*.bay"},
        {QStringLiteral("Kodak RAW(*.dcr;*.kdc)"), "*.dcr;*.kdc"},
        {QStringLiteral("Konica Minolta RAW(*.mrw)"), "*.mrw"},
        {QStringLiteral("其它RAW格式(*.raw;*.dng;*.o32;*.x3f;*.erf;*.mef;*.mos;*.fff;*.cs1;*.3fr)"),
         "*.raw;*.dng;*.o32;*.x3f;*.erf;*.mef;*.mos;*.fff;*.cs1;*.3fr"},
        {QStringLiteral("ZSoft PCX图形(*.pcx)"), "*.pcx"},
        {QStringLiteral("Zsoft 多页画笔图形(*.dcx)"), "*.dcx"},
        {QStringLiteral("Portable图形(*.pbm;*.pgm;*.ppm)"), "*.pbm;*.pgm;*.ppm"},
        {QStringLiteral("Kodak Photo-CD(*.pcd)"), "*.pcd"},
        {QStringLiteral("SGI图形(*.sgi;*.bw;*.rgb;*.rgba)"), "*.sgi;*.bw;*.rgb;*.rgba"},
        {QStringLiteral("Meta图形(*.wmf;*.emf)"), "*.wmf;*.emf"},
        {QStringLiteral("Windows图标(*.ico)"), "*.ico"},
        {QStringLiteral("鼠标文件(*.cur)"), "*.cur"},
        {QStringLiteral("Wireless BMP(*.wbmp;*.wbm)"), "*.wbmp;*.wbm"},
    });
    return entries;
}

const QList<TFilterEntry> &SaveFilterEntries()
{
    // Unlike the open list, no table rows are appended here, so this list is always exactly these
    // twelve entries in this order.
    static const QList<TFilterEntry> entries = {
        {QStringLiteral("Windows 位图(*.bmp;*.dib;*.rle)"), "*.bmp;*.dib;*.rle"},
        {QStringLiteral("JPEG 图形(*.jpg;*.jpeg;*.jpe;*.jif;*.jfif)"), "*.jpg;*.jpeg;*.jpe;*.jif;*.jfif"},
        {QStringLiteral("CompuServe GIF(*.gif)"), "*.gif"},
        {QStringLiteral("TIFF 图形(*.tif;*.tiff;*.fax;*.g3f;*.g3n)"), "*.tif;*.tiff;*.fax;*.g3f;*.g3n"},
        {QStringLiteral("Targa 图形(*.tga)"), "*.tga"},
        {QStringLiteral("ZSoft PCX图形(*.pcx)"), "*.pcx"},
        {QStringLiteral("Portable 网络图形(*.png)"), "*.png"},
        {QStringLiteral("Portable 位图(*.pbm)"), "*.pbm"},
        {QStringLiteral("Portable Graymap(*.pgm)"), "*.pgm"},
        {QStringLiteral("Protable Pixmap(*.ppm)"), "*.ppm"},
        {QStringLiteral("增强型 Meta(*.emf)"), "*.emf"},
        {QStringLiteral("Meta文件(*.wmf)"), "*.wmf"},
    };
    return entries;
}

QString QtFilterText(const TFilterEntry &entry)
{
    // Qt reads the patterns from the last parenthesised group and splits them at spaces, so the
    // designed text (which may hold its own "(*.a;*.b)") stays in front unchanged.
    QString patterns = entry.Patterns;
    // Each ";" becomes a space, so {"Photoshop(*.psd;*.pdd)", "*.psd;*.pdd"} yields
    // "Photoshop(*.psd;*.pdd) (*.psd *.pdd)".
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    return entry.Description + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

QStringList OpenDialogFilters()
{
    QStringList out;
    // Order is kept, so filter i here is open entry i.
    for (const TFilterEntry &e : OpenFilterEntries()) out << QtFilterText(e);
    return out;
}

QStringList SaveDialogFilters()
{
    QStringList out;
    for (const TFilterEntry &e : SaveFilterEntries()) out << QtFilterText(e);
    return out;
}

} // namespace ostra
