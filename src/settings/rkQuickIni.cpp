/*
 * Keeps a settings file as a list of text lines plus the line index of each section header, so
 * reads scan the lines after a header and writes edit, replace or insert single lines. Load fills
 * both lists, using the ".ibak" backup when enabled and the main file cannot be read. Every
 * accepted write sets modified_, and the destructor then calls Save, which writes atomically and
 * falls back to the backup name. InsertLine keeps the header indexes in step with the line list.
 */
#include "rkQuickIni.h"
#include "platform/FileName.h"

#include "platform/AtomicFile.h"
#include "rkQuickIniText.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostra {

using namespace quickini;

namespace {

// A settings file is a few kilobytes; anything past this is not one and is treated as unreadable.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

// Reads a regular file whole. Opening does not block on a FIFO or device put in its place.
bool ReadRegularFile(const QString &path, QByteArray *out)
{
    const int fd = ::open(NameToBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // The checks run on the opened descriptor, so the file checked is the file read; anything not
    // a regular file or over 64 MiB is refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
        ::close(fd);
        return false;
    }
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        // The file may have grown since fstat, so the limit is checked again while reading.
        if (bytes.size() + n > kMaxFileSize) {
            ::close(fd);
            return false;
        }
        bytes.append(buffer, n);
    }
    ::close(fd);
    *out = std::move(bytes);
    return true;
}

// Converting to QString lets U+2028 be caught as well as CR, LF and NUL; the raw bytes are also
// searched for a NUL.
bool HasLineBreak(const std::string &s)
{
    const QString w = FromAnsi(s);
    for (QChar c : w) {
        const char16_t u = c.unicode();
        if (u == u'\r' || u == u'\n' || u == 0 || u == 0x2028) return true;
    }
    return s.find('\0') != std::string::npos;
}

} // namespace

TrkQuickIni::TrkQuickIni(const QString &fileName, bool useBackup)
    : fileName_(fileName), useBackup_(useBackup)
{
    Load();
}

TrkQuickIni::~TrkQuickIni()
{
    // Save's result is ignored here, so a failed write is lost silently.
    if (modified_) Save();
}

QString TrkQuickIni::BackupFileName(const QString &fileName)
{
    // "dir/opts.ini" gives "dir/opts.ibak"; "opts" with no dot gives "opts.ibak".
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return (dot >= 0 ? fileName.left(dot) : fileName) + QStringLiteral(".ibak");
}

void TrkQuickIni::Load()
{
    // A missing main file leaves the object empty and does not try the backup.
    if (!QFileInfo(fileName_).isFile()) return;
    sections_.clear();
    QByteArray bytes;
    if (!ReadRegularFile(fileName_, &bytes)) {
        if (!useBackup_ || !ReadRegularFile(BackupFileName(fileName_), &bytes)) return;
    }
    // Only header lines are stored trimmed; other lines keep their spacing for EncodeLines.
    lines_ = SplitLines(DecodeText(bytes));
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const QString trimmed = Trim(lines_[i]);
        const std::string text = ToAnsi(trimmed);
        if (IsSectionHeader(text)) {
            lines_[i] = trimmed;
            sections_.push_back({text, static_cast<int>(i)});
        }
    }
}

bool TrkQuickIni::Save() const
{
    const QByteArray bytes = EncodeLines(lines_);
    if (WriteFileAtomically(fileName_, bytes)) return true;
    // Load reads this backup only when useBackup_ is set.
    return WriteFileAtomically(BackupFileName(fileName_), bytes);
}

int TrkQuickIni::FindSection(const std::string &section) const
{
    // Case-insensitive, so section "main" finds a "[Main]" header.
    const QString wanted = FromAnsi("[" + section + "]");
    for (const TSection &s : sections_)
        if (QString::compare(FromAnsi(s.Name), wanted, Qt::CaseInsensitive) == 0) return s.Line;
    return -1;
}

void TrkQuickIni::InsertLine(int index, const QString &line)
{
    lines_.insert(index, line);
    // Headers at or after the insertion point move down one line.
    for (TSection &s : sections_)
        if (s.Line >= index) ++s.Line;
}

std::string TrkQuickIni::ReadString(const std::string &section, const std::string &key,
                                    const std::string &def) const
{
    const int header = FindSection(section);
    if (header < 0) return def;
    const std::string wanted = AsciiLower(key);
    // The scan stops at the next header, and the first matching key wins.
    for (qsizetype i = header + 1; i < lines_.size(); ++i) {
        const std::string line = ToAnsi(lines_[i]);
        if (IsSectionHeader(Trim(line))) return def;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (AsciiLower(Trim(line.substr(0, eq))) == wanted) return Trim(line.substr(eq + 1));
    }
    return def;
}

int TrkQuickIni::ReadInteger(const std::string &section, const std::string &key, int def) const
{
    // A missing key, or a value ParseInteger rejects, gives def.
    return ParseInteger(ReadString(section, key, std::string())).value_or(def);
}

bool TrkQuickIni::ReadBool(const std::string &section, const std::string &key, bool def) const
{
    // Any nonzero integer reads as true, e.g. "2".
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TrkQuickIni::WriteString(const std::string &section, const std::string &key,
                              const std::string &value)
{
    // Keys are written lowercased; reads compare lowercased, so either case finds them.
    const std::string lowerKey = AsciiLower(key);
    const std::string entry = lowerKey + "=" + value;
    // Refuse what would read back as other lines, another key or a section header.
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
        key.find('=') != std::string::npos || IsSectionHeader(Trim(entry)))
        return;
    const QString line = FromAnsi(entry);

    const int header = FindSection(section);
    // Set even when the stored value is unchanged, so the destructor still saves.
    modified_ = true;
    // A new section is appended at the end of the file, header first, then the entry.
    if (header < 0) {
        const std::string headerText = "[" + section + "]";
        lines_.append(FromAnsi(headerText));
        sections_.push_back({headerText, static_cast<int>(lines_.size() - 1)});
        lines_.append(line);
        return;
    }
    for (qsizetype i = header + 1; i < lines_.size(); ++i) {
        const std::string text = ToAnsi(lines_[i]);
        // The key is absent from this section, so it goes just before the next header, at the
        // section's end.
        if (IsSectionHeader(Trim(text))) {
            InsertLine(static_cast<int>(i), line);
            return;
        }
        const size_t eq = text.find('=');
        if (eq != std::string::npos && AsciiLower(Trim(text.substr(0, eq))) == lowerKey) {
            lines_[i] = line;
            return;
        }
    }
    // The section is the file's last, so the entry goes at the very end.
    lines_.append(line);
}

void TrkQuickIni::WriteInteger(const std::string &section, const std::string &key, int value)
{
    WriteString(section, key, std::to_string(value));
}

void TrkQuickIni::WriteBool(const std::string &section, const std::string &key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

} // namespace ostra
