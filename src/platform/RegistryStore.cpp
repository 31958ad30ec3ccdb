/*
 * Keeps a registry-like tree of keys in memory and saves or loads it as a UTF-8 text file. Each
 * key is stored in a map under its case-folded, backslash-separated path, together with the path
 * as first written and a list of named string values. Paths are normalized by splitting on
 * backslashes, dropping empty parts and case-folding, and value names compare case-insensitively.
 * CreateKey adds every ancestor of a key, which SubKeys relies on to list children by depth.
 * Serialize writes a header line, then a "[path]" line per key and a quoted name=value line per
 * value. Parse reads that text into a fresh store and replaces this one only if the whole file is
 * accepted.
 */
#include "platform/RegistryStore.h"

#include "platform/AtomicFile.h"

#include <QFile>

namespace ostra {

namespace {

const QByteArray kHeader = "OstraRegistry 1";

QStringList KeyParts(const QString &key)
{
    // SkipEmptyParts drops leading, trailing and doubled backslashes, so these do not create
    // unnamed levels.
    return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

QString Quote(const QString &text)
{
    // Backslash, quote, newline, carriage return and tab are escaped, so each value fits on one
    // line and Unquote restores it exactly.
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '"': out += QStringLiteral("\\\""); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default: out += c;
        }
    }
    return out + QLatin1Char('"');
}

// Reads a quoted text starting at line[pos] == '"'; pos ends after the closing quote.
bool Unquote(const QString &line, qsizetype &pos, QString &out)
{
    if (pos >= line.size() || line[pos] != QLatin1Char('"')) return false;
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line[pos];
        if (c == QLatin1Char('"')) {
            ++pos;
            return true;
        }
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // A backslash at the end of the line, or followed by any character other than the five
        // escapes, makes the text unreadable.
        if (++pos >= line.size()) return false;
        switch (line[pos].unicode()) {
        case '\\': out += QLatin1Char('\\'); break;
        case '"': out += QLatin1Char('"'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        default: return false;
        }
    }
    // The line ended before a closing quote.
    return false;
}

} // namespace

QString TRegistryStore::NormalKey(const QString &key)
{
    // A key made only of backslashes, or an empty key, gives an empty string, which callers treat
    // as naming no key.
    return KeyParts(key).join(QLatin1Char('\\')).toCaseFolded();
}

TRegistryStore::TKey *TRegistryStore::Find(const QString &key)
{
    const auto it = keys_.find(NormalKey(key));
    return it == keys_.end() ? nullptr : &it->second;
}

const TRegistryStore::TKey *TRegistryStore::Find(const QString &key) const
{
    const auto it = keys_.find(NormalKey(key));
    return it == keys_.end() ? nullptr : &it->second;
}

bool TRegistryStore::KeyExists(const QString &key) const
{
    return !NormalKey(key).isEmpty() && Find(key) != nullptr;
}

void TRegistryStore::CreateKey(const QString &key)
{
    const QStringList parts = KeyParts(key);
    QString path;
    // Prefixes are built one part at a time, so every missing ancestor is created. An existing key
    // keeps the spelling it was first created with.
    for (const QString &part : parts) {
        path += (path.isEmpty() ? QString() : QStringLiteral("\\")) + part;
        const QString normal = path.toCaseFolded();
        if (keys_.find(normal) == keys_.end()) keys_[normal].Path = path;
    }
}

void TRegistryStore::DeleteKey(const QString &key)
{
    const QString normal = NormalKey(key);
    if (normal.isEmpty()) return;
    // The trailing backslash keeps a key such as "a\bc" from being deleted along with "a\b".
    const QString below = normal + QLatin1Char('\\');
    std::erase_if(keys_, [&](const auto &entry) { return entry.first == normal || entry.first.startsWith(below); });
}

QStringList TRegistryStore::SubKeys(const QString &key) const
{
    const QString normal = NormalKey(key);
    // depth is the part count of a direct child. Normal key "a\b" has one backslash, so its
    // children have 3 parts; for the root, depth 1 lists top-level keys.
    const int depth = normal.isEmpty() ? 1 : int(normal.count(QLatin1Char('\\'))) + 2;
    QStringList names;
    for (const auto &[name, k] : keys_) {
        if (!normal.isEmpty() && !name.startsWith(normal + QLatin1Char('\\'))) continue;
        const QStringList parts = KeyParts(k.Path);
        // The name comes from the stored Path, so children are returned in their original
        // spelling.
        if (parts.size() == depth) names << parts.last();
    }
    return names;
}

bool TRegistryStore::HasValue(const QString &key, const QString &name) const
{
    const TKey *k = Find(key);
    if (!k) return false;
    for (const TValue &v : k->Values)
        if (v.Name.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString TRegistryStore::ReadString(const QString &key, const QString &name) const
{
    const TKey *k = Find(key);
    if (!k) return {};
    for (const TValue &v : k->Values)
        if (v.Name.compare(name, Qt::CaseInsensitive) == 0) return v.Data;
    return {};
}

void TRegistryStore::WriteString(const QString &key, const QString &name, const QString &value)
{
    if (NormalKey(key).isEmpty()) return;
    // Creating the key and its ancestors first guarantees Find returns a key. A matching name
    // keeps its first spelling and only its data is replaced.
    CreateKey(key);
    TKey *k = Find(key);
    for (TValue &v : k->Values) {
        if (v.Name.compare(name, Qt::CaseInsensitive) == 0) {
            v.Data = value;
            return;
        }
    }
    k->Values.push_back({name, value});
}

void TRegistryStore::DeleteValue(const QString &key, const QString &name)
{
    TKey *k = Find(key);
    if (!k) return;
    std::erase_if(k->Values, [&](const TValue &v) { return v.Name.compare(name, Qt::CaseInsensitive) == 0; });
}

bool TRegistryStore::operator==(const TRegistryStore &other) const
{
    // Keys are matched by normalized path and values by case-insensitive lookup. Path spelling and
    // the order of values are not compared.
    if (keys_.size() != other.keys_.size()) return false;
    for (const auto &[name, k] : keys_) {
        const auto it = other.keys_.find(name);
        if (it == other.keys_.end() || it->second.Values.size() != k.Values.size()) return false;
        for (const TValue &v : k.Values)
            if (!other.HasValue(name, v.Name) || other.ReadString(name, v.Name) != v.Data) return false;
    }
    return true;
}

QByteArray TRegistryStore::Serialize() const
{
    QString text = QString::fromLatin1(kHeader) + QLatin1Char('\n');
    for (const auto &[name, k] : keys_) {
        // The key line is read up to its last "]"; a path holding a line break cannot be kept.
        text += QLatin1Char('[') + QString(k.Path).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QStringLiteral("]\n");
        for (const TValue &v : k.Values)
            text += (v.Name.isEmpty() ? QStringLiteral("@") : Quote(v.Name)) + QLatin1Char('=') + Quote(v.Data) +
                    QLatin1Char('\n');
    }
    return text.toUtf8();
}

bool TRegistryStore::Parse(const QByteArray &bytes, QString *errorText)
{
    const auto fail = [&](int line, const QString &why) {
        // The message is stored with its line number only when errorText is given; the result is
        // always false.
        if (errorText) *errorText = QStringLiteral("第 %1 行：%2").arg(line).arg(why);
        return false;
    };
    const QString text = QString::fromUtf8(bytes);
    // Decoding then re-encoding must give back the same bytes; otherwise invalid UTF-8 would pass
    // after being replaced during decoding.
    if (text.toUtf8() != bytes) return fail(1, QStringLiteral("不是有效的 UTF-8 文本"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.first().trimmed().toLatin1() != kHeader) return fail(1, QStringLiteral("文件头不对"));

    // Keys are built in a separate store, so a failure anywhere leaves this store unchanged.
    TRegistryStore parsed;
    QString current;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const int lineNo = int(i) + 1;
        QString line = lines[i];
        // Files with CRLF line ends are accepted by chopping one carriage return per line.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.trimmed().isEmpty()) continue;
        if (line.startsWith(QLatin1Char('['))) {
            // The last "]" closes the path, so a path containing "]" survives; only blanks may
            // follow it.
            const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
            if (close < 1 || !line.mid(close + 1).trimmed().isEmpty()) return fail(lineNo, QStringLiteral("键名没有结束"));
            current = line.mid(1, close - 1);
            if (NormalKey(current).isEmpty()) return fail(lineNo, QStringLiteral("键名为空"));
            parsed.CreateKey(current);
            continue;
        }
        // A value line before any key line has nowhere to go.
        if (current.isEmpty()) return fail(lineNo, QStringLiteral("值不在任何键下"));
        QString name;
        qsizetype pos = 0;
        if (line.startsWith(QLatin1Char('@'))) pos = 1;
        else if (!Unquote(line, pos, name)) return fail(lineNo, QStringLiteral("值名不完整"));
        if (pos >= line.size() || line[pos] != QLatin1Char('=')) return fail(lineNo, QStringLiteral("缺少“=”"));
        ++pos;
        QString data;
        if (!Unquote(line, pos, data)) return fail(lineNo, QStringLiteral("数据不完整"));
        if (!line.mid(pos).trimmed().isEmpty()) return fail(lineNo, QStringLiteral("数据后面有多余的文字"));
        // A repeated value name in one key overwrites the earlier data.
        parsed.WriteString(current, name, data);
    }
    *this = std::move(parsed);
    return true;
}

bool TRegistryStore::Load(const QString &fileName, QString *errorText)
{
    // The store is cleared first. A missing file loads as an empty store and succeeds, and a
    // failed read or parse also leaves the store empty.
    keys_.clear();
    QFile file(fileName);
    if (!file.exists()) return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorText) *errorText = fileName + QStringLiteral("：") + file.errorString();
        return false;
    }
    QString why;
    if (!Parse(file.readAll(), &why)) {
        if (errorText) *errorText = fileName + QStringLiteral("：") + why;
        return false;
    }
    return true;
}

bool TRegistryStore::Save(const QString &fileName, QString *errorText) const
{
    QString why;
    // On failure, the file name is put in front of the reason from WriteFileAtomically.
    if (WriteFileAtomically(fileName, Serialize(), &why)) return true;
    if (errorText) *errorText = fileName + QStringLiteral("：") + why;
    return false;
}

} // namespace ostra
