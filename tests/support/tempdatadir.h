#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

// A temporary device for one test: data folder, system root and program
// folder under a fresh temporary directory, with the seams pointing at them.
// The previous environment comes back when the fixture is destroyed.
class TempDataDir
{
public:
    explicit TempDataDir(const QString &platform = QStringLiteral("ubuntu"));
    ~TempDataDir();

    TempDataDir(const TempDataDir &) = delete;
    TempDataDir &operator=(const TempDataDir &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path(); }
    QString dataDir() const;    // ends with "/"
    QString systemRoot() const; // no trailing "/"
    QString appDir() const;     // no trailing "/"

    // Path of a data name; creates its parent folders.
    QString dataFile(const QString &name) const;
    // Path of an absolute system path under the system root; creates its parent folders.
    QString systemFile(const QString &absolutePath) const;

    void writeFile(const QString &path, const QByteArray &bytes) const;
    static QByteArray readFile(const QString &path);

    // Sets or clears a seam variable (empty value unsets) and reloads the seams.
    void setEnv(const char *name, const QString &value);
    void setPlatform(const QString &platform);

private:
    void remember(const char *name);

    QTemporaryDir m_dir;
    QHash<QByteArray, QByteArray> m_saved;
    QHash<QByteArray, bool> m_wasSet;
    QString m_savedSystem;
};
