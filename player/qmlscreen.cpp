/*
 * Forwards function calls and property access to the screen's root object through Qt's meta-object
 * system. A single call invokes one root function by name with up to ten QVariant arguments, and a
 * list of calls runs one by one in list order. Properties are written or read only when the root
 * declares them. Any refusal is logged with the name and otherwise ignored: no root, too many
 * arguments, no matching function, an unknown property or a rejected write.
 */
#include "qmlscreen.h"

#include <QDebug>
#include <QMetaObject>
#include <QMetaProperty>

#include <array>

namespace {
// QMetaObject::invokeMethod takes at most ten arguments.
constexpr int kMaxArgs = 10;
}

void QmlScreen::call(const QmlCall &call) const
{
    if (!m_root || call.args.size() > kMaxArgs) {
        qDebug().noquote() << QStringLiteral("Appel QML impossible: ") + call.function;
        return;
    }
    // Slots past the call's argument count stay default QGenericArgument objects, which
    // invokeMethod treats as absent; a call with two arguments passes args[0], args[1] and eight
    // empty ones.
    std::array<QGenericArgument, kMaxArgs> args;
    for (int i = 0; i < call.args.size(); ++i)
        args[i] = Q_ARG(QVariant, call.args.at(i));
    // The meta-object looks methods up by byte name, so the function name goes over as Latin-1.
    const QByteArray name = call.function.toLatin1();
    // False when the root has no method of this name that takes these QVariant arguments;
    // AutoConnection runs it at once when the root lives in the calling thread.
    const bool ok = QMetaObject::invokeMethod(m_root, name.constData(), Qt::AutoConnection,
                                              args[0], args[1], args[2], args[3], args[4],
                                              args[5], args[6], args[7], args[8], args[9]);
    if (!ok)
        qDebug().noquote() << QStringLiteral("Appel QML impossible: ") + call.function;
}

void QmlScreen::call(const QmlCalls &calls) const
{
    for (const QmlCall &one : calls)
        call(one);
}

void QmlScreen::call(const QString &function, const QVariantList &args) const
{
    call(QmlCall{function, args});
}

void QmlScreen::setProperty(const char *name, const QVariant &value) const
{
    // QObject::setProperty would add a dynamic property where the root has
    // none; only a declared, writable property counts.
    const int index = m_root ? m_root->metaObject()->indexOfProperty(name) : -1;
    if (index < 0 || !m_root->metaObject()->property(index).write(m_root, value))
        qDebug().noquote() << QStringLiteral("Propriete QML impossible: ") + QLatin1String(name);
}

int QmlScreen::intProperty(const char *name) const
{
    // A missing property returns 0, the same as a property that reads 0 or a value toInt cannot
    // convert.
    const int index = m_root ? m_root->metaObject()->indexOfProperty(name) : -1;
    if (index < 0) {
        qDebug().noquote() << QStringLiteral("Propriete QML impossible: ") + QLatin1String(name);
        return 0;
    }
    return m_root->metaObject()->property(index).read(m_root).toInt();
}
