// Text rules of the settings file, free of any file access so they can be tested alone.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

namespace ostra::quickini {

// Bytes of a settings file to text: FF FE = UTF-16 LE, FE FF = UTF-16 BE, EF BB BF = UTF-8,
// else UTF-8 when the bytes are valid UTF-8 and GB18030 when not. The byte-order mark is
// dropped, an odd last byte of UTF-16 is ignored, and the text ends at the first NUL.
QString DecodeText(const QByteArray &bytes);

// Splits at CR, LF, CR LF and U+2028 (after a CR one LF, then one U+2028 are swallowed too).
// A break at the very end does not start another line.
QStringList SplitLines(const QString &text);

// UTF-16 LE with the mark FF FE, every line followed by CR LF.
QByteArray EncodeLines(const QStringList &lines);

// Removes every character at or below the space from both ends.
std::string Trim(const std::string &s);
QString Trim(const QString &s);

// Lower-cases the ASCII letters only.
std::string AsciiLower(std::string s);

// A trimmed line that begins with "[" and ends with "]".
bool IsSectionHeader(const std::string &trimmed);

// Decimal with an optional sign, or hexadecimal after "$", "0x" or "0X" (up to 32 bits, taken
// as a signed value). Anything else, an empty text or an out-of-range number: no value.
std::optional<int> ParseInteger(const std::string &text);

// Wide line <-> the 8-bit text that values travel as (UTF-8 here).
std::string ToAnsi(const QString &s);
QString FromAnsi(const std::string &s);

} // namespace ostra::quickini
