// The EXIF text and GPS values that reach the properties panel come from the picture. Whatever
// they hold, the grid rows must split cleanly and a map address, when one is made at all, must
// be the map page with two plain numbers in range and nothing else.
#include "viewer/exif/uViewExif.h"

#include <QUrl>
#include <QUrlQuery>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

void CheckRows(const QString &text)
{
    const QList<ostra::TGridRow> rows = ostra::SplitGridRows(text);
    Check(!rows.isEmpty() && rows[0] == ostra::TGridRow{});
    for (const ostra::TGridRow &row : rows) {
        Check(!row.Name.contains(QLatin1Char('=')));
        for (const QString &cell : {row.Name, row.Value})
            Check(!cell.contains(QLatin1Char('\r')) && !cell.contains(QLatin1Char('\n')));
    }
}

void CheckAddress(const std::string &lat, const std::string &lon)
{
    const std::string address = ostra::GpsMapAddress({true, lat, lon});
    const bool plain = ostra::IsPlainDecimalInRange(lat, 90.0) && ostra::IsPlainDecimalInRange(lon, 180.0);
    Check(address.empty() != plain);
    if (address.empty()) return;
    for (const std::string &v : {lat, lon}) {
        const double value = std::strtod(v.c_str(), nullptr);
        Check(value == value && v.find_first_not_of("+-.0123456789") == std::string::npos);
    }
    Check(std::abs(std::strtod(lat.c_str(), nullptr)) <= 90.0);
    Check(std::abs(std::strtod(lon.c_str(), nullptr)) <= 180.0);
    Check(address.find_first_of("\"'<> \r\n\\#") == std::string::npos);
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    Check(url.isValid() && url.scheme() == QLatin1String("https") && url.host() == QLatin1String("maps.google.com") &&
          url.path() == QLatin1String("/maps") && url.fragment().isEmpty());
    const QUrlQuery query(url);
    Check(query.queryItems().size() == 3 && query.queryItemValue(QStringLiteral("t")) == QLatin1String("h"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::setlocale(LC_NUMERIC, "C");
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    CheckRows(QString::fromUtf8(input.data(), qsizetype(input.size())));
    // Latitude and longitude separated by the first "|".
    const size_t cut = input.find('|');
    const std::string lat(input.substr(0, cut));
    const std::string lon(cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1));
    CheckAddress(lat, lon);
    return 0;
}
