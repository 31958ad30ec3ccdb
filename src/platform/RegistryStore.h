// The program's own registry: a tree of keys holding named text values, kept in one file.
// Key paths are separated by "\" and, like value names, compared ignoring case. A key's default
// value has the empty name. The file is UTF-8 text:
//
//   OstraRegistry 1
//   [HKEY_CURRENT_USER\Software\Classes\.jpg]
//   @="OstraCorvoFile.jpg"
//   "OstraBakCorvo"="jpegfile"
//
// Inside quotes a backslash escapes "\", a quote, and n, r, t for line breaks and tabs.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace ostra {

class TRegistryStore {
public:
    // Replaces the content with the parsed bytes. On a malformed file nothing is changed and
    // errorText names the line and the fault.
    bool Parse(const QByteArray &bytes, QString *errorText = nullptr);
    QByteArray Serialize() const;

    // A missing file gives an empty store. A file that cannot be read or parsed fails (the store
    // is left empty) so that a later save does not overwrite what it held.
    bool Load(const QString &fileName, QString *errorText = nullptr);
    // Written through a temporary file and a rename.
    bool Save(const QString &fileName, QString *errorText = nullptr) const;

    bool KeyExists(const QString &key) const;
    // Creates the key and every missing key above it.
    void CreateKey(const QString &key);
    // Deletes the key with everything below it.
    void DeleteKey(const QString &key);
    // Names of the direct subkeys, as first written.
    QStringList SubKeys(const QString &key) const;

    bool HasValue(const QString &key, const QString &name) const;
    // Empty when the key or the value is missing.
    QString ReadString(const QString &key, const QString &name) const;
    // Creates the key when missing.
    void WriteString(const QString &key, const QString &name, const QString &value);
    void DeleteValue(const QString &key, const QString &name);

    bool Empty() const { return keys_.empty(); }
    bool operator==(const TRegistryStore &other) const;

    // "A\\\\B\\" and "a\\b" name the same key: empty parts dropped, case folded.
    static QString NormalKey(const QString &key);

private:
    struct TValue {
        QString Name;
        QString Data;
    };
    struct TKey {
        QString Path;                // as first written, without empty parts
        std::vector<TValue> Values;  // in the order first written
    };
    TKey *Find(const QString &key);
    const TKey *Find(const QString &key) const;

    std::map<QString, TKey> keys_; // by NormalKey
};

} // namespace ostra
