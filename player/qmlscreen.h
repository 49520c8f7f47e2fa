#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>

// One call of a root function of the screen, by name, with its arguments as
// QVariant texts, text lists, integers or booleans.
struct QmlCall
{
    QString function;
    QVariantList args;

    bool operator==(const QmlCall &other) const
    {
        return function == other.function && args == other.args;
    }
};
using QmlCalls = QList<QmlCall>;

// The player's only way into its QML screen: invokes root functions by name
// and sets or reads root properties. A call or property the root refuses is
// logged with its name, so a screen that lacks a function shows in the log.
class QmlScreen
{
public:
    void setRoot(QObject *root) { m_root = root; }
    QObject *root() const { return m_root; }

    void call(const QmlCall &call) const;
    void call(const QmlCalls &calls) const;
    void call(const QString &function, const QVariantList &args = {}) const;

    void setProperty(const char *name, const QVariant &value) const;
    int intProperty(const char *name) const;

private:
    QPointer<QObject> m_root;
};
