/*
 * Sets up the QML screen tests. runScreenTest prepares the web view module, the application and
 * the player's QML types, then runs one test object. ScreenView builds a QML document in a shown
 * window, with chosen properties set before the document completes. call invokes a QML function by
 * name with up to eight QVariant arguments and returns its QVariant result.
 */
#include "screenfixture.h"
#include "qmltypes.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>
#include <QtWebView/QtWebView>

int runScreenTest(int argc, char **argv, QObject *test)
{
    // With no DISPLAY the tests are skipped and 0 is returned, so the run still ends successfully.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qWarning("the screen tests need an X display: run them under xvfb-run");
        return 0;
    }
    QtWebView::initialize();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    registerPlayerQmlTypes();
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(test, argc, argv);
}

ScreenView::ScreenView(const QByteArray &qml, const QVariantMap &before, QSize size)
{
    m_view.resize(size);
    QQmlComponent component(m_view.engine());
    component.setData(qml, QUrl(QStringLiteral("qrc:/qml/test.qml")));
    // Splitting beginCreate from completeCreate lets the before values be set ahead of the
    // document's completion.
    QObject *object = component.beginCreate(m_view.rootContext());
    // On failure m_root stays null and errors() holds the component's messages.
    if (!object) {
        m_errors = component.errorString();
        return;
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        object->setProperty(it.key().toUtf8().constData(), it.value());
    component.completeCreate();
    m_root = object;
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        item->setParentItem(m_view.contentItem());
        // The item follows the window size unless the caller gave a width.
        if (!before.contains(QStringLiteral("width")))
            item->setSize(size);
    }
    m_view.show();
    // Waiting until the window is exposed makes item geometry real before any test reads it.
    QTest::qWaitForWindowExposed(&m_view);
}

ScreenView::~ScreenView()
{
    // The root is deleted here, in the destructor body, before the m_view member itself is
    // destroyed.
    delete m_root;
}

QVariant ScreenView::call(const char *function, const QVariantList &args) const
{
    return call(m_root, function, args);
}

QVariant ScreenView::call(QObject *target, const char *function, const QVariantList &args) const
{
    QVariant result;
    // Default-constructed slots pass nothing, so unused positions are empty and any arguments past
    // the eighth are dropped.
    QGenericArgument a[8];
    for (int i = 0; i < args.size() && i < 8; ++i)
        a[i] = Q_ARG(QVariant, args.at(i));
    // If the invocation fails, result stays an invalid QVariant.
    QMetaObject::invokeMethod(target, function, Q_RETURN_ARG(QVariant, result), a[0], a[1], a[2], a[3], a[4],
                              a[5], a[6], a[7]);
    return result;
}
