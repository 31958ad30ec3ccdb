// The order in which the desktop's file managers list the names of a folder.
//
// Names are compared code point by code point after case folding, with three refinements:
// a run of decimal digits is one token compared by its value (so "img2" < "img10", at any
// length, without overflow), and all numbers sort together at the place of '0'; the dot sorts
// before every other character (so "photo.jpg" < "photo (2).jpg" and "a.c" < "a.h" < "ab.c").
// Names that are still equal are ordered by the leading zeros of their first differing number
// (fewer first: "img2" < "img02"), then by their exact code points ("A" < "a"), so the order
// is total and never depends on the order the names came in.
#pragma once
#include <QStringView>
#include <string>
#include <string_view>

namespace ostra {

// < 0 when a comes first, 0 only for identical names, > 0 when b comes first.
int CompareNames(QStringView a, QStringView b);
// The same order on UTF-8 names as the file system gives them; a byte that is not part of
// valid UTF-8 counts as the code point U+DC80 + (byte - 0x80), as in the surrogate escape.
int CompareNamesUtf8(std::string_view a, std::string_view b);

// Sort keys for large folders: comparing two keys bytewise (std::string's operator<) orders
// their names exactly as CompareNames / CompareNamesUtf8 do.
std::string NameSortKey(QStringView name);
void AppendNameSortKeyUtf8(std::string_view name, std::string &out);

} // namespace ostra
