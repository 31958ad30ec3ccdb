// TrkQuickIni: a small INI-style settings file kept in memory as a list of lines.
//
// Every line the object does not touch survives a save unchanged (order, foreign sections, stray
// text). Reads never mark the object modified, so an object that was only read is never saved.
// The file is read in UTF-16 LE/BE (with byte-order mark), UTF-8 (with or without) or GB18030,
// and always written as UTF-16 LE with a byte-order mark and CR LF after every line.
// Saving goes through a temporary file that is renamed over the settings file, so an interrupted
// save leaves either the old or the new file, never a truncated one.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace ostra {

class TrkQuickIni {
public:
    struct TSection {
        std::string Name; // header text, brackets included, e.g. "[Common]"
        int Line = 0;     // index of the header in Lines()
    };

    // Loads fileName; with useBackup a file that exists but cannot be read is replaced by the
    // backup (".ibak"), and a save that cannot write the file goes to the backup.
    TrkQuickIni(const QString &fileName, bool useBackup);
    ~TrkQuickIni(); // saves when Modified()
    TrkQuickIni(const TrkQuickIni &) = delete;
    TrkQuickIni &operator=(const TrkQuickIni &) = delete;

    std::string ReadString(const std::string &section, const std::string &key,
                           const std::string &def) const;
    int ReadInteger(const std::string &section, const std::string &key, int def) const;
    bool ReadBool(const std::string &section, const std::string &key, bool def) const;

    // A section, key or value holding a line break or NUL cannot be stored in a line of the
    // file without turning into other lines when read back; such a write is ignored.
    void WriteString(const std::string &section, const std::string &key, const std::string &value);
    void WriteInteger(const std::string &section, const std::string &key, int value);
    void WriteBool(const std::string &section, const std::string &key, bool value);

    bool Modified() const { return modified_; }
    const QString &FileName() const { return fileName_; }
    const QStringList &Lines() const { return lines_; }
    const std::vector<TSection> &Sections() const { return sections_; }

    // The backup file: the text from the last "." of the path replaced by ".ibak".
    static QString BackupFileName(const QString &fileName);

private:
    void Load();
    bool Save() const;
    int FindSection(const std::string &section) const;
    void InsertLine(int index, const QString &line);

    QString fileName_;
    QStringList lines_;
    std::vector<TSection> sections_;
    bool useBackup_ = false;
    bool modified_ = false;
};

} // namespace ostra
