#pragma once

#include <QDateTime>
#include <QQuickView>
#include <QString>
#include <QVariant>

#include <memory>

// Runs a QML test under X with the web view module set up before the
// application exists, as the program's main does.
int runScreenTest(int argc, char **argv, QObject *test);

// A screen or zone shown in a window under X.
class ScreenView
{
public:
    // Creates `qml` (a document text whose imports resolve against qrc:/qml/)
    // with `before` set ahead of its completion.
    ScreenView(const QByteArray &qml, const QVariantMap &before = {}, QSize size = QSize(960, 540));
    ~ScreenView();

    QObject *root() const { return m_root; }
    QQuickView &view() { return m_view; }
    QString errors() const { return m_errors; }
    template<typename T = QObject>
    T *child(const QString &name, QObject *under = nullptr) const
    {
        return (under ? under : m_root)->findChild<T *>(name);
    }

    QVariant call(const char *function, const QVariantList &args = {}) const;
    QVariant call(QObject *target, const char *function, const QVariantList &args = {}) const;

private:
    QQuickView m_view;
    QObject *m_root = nullptr;
    QString m_errors;
};

// The local time as a script date value (milliseconds since 1970).
inline double jsTime(const QDateTime &at) { return double(at.toMSecsSinceEpoch()); }
