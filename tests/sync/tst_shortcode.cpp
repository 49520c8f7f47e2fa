/*
 * Loads the pairing view from the application's resources into a bare QML engine, then checks its
 * default properties, its size and the texts a user would see. load returns null after printing
 * the component errors when the view cannot be created; texts walks the item tree depth-first and
 * collects the text of visible items. Both cases set properties on the root and read the tree
 * again.
 */
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

#include <memory>

// The pairing view as the window loads it from the resources.
class TestShortCode : public QObject
{
    Q_OBJECT
private slots:
    void loadsWithItsDefaults();
    void codeFillsTheFourBoxes();
};

namespace {

std::unique_ptr<QQuickItem> load(QQmlEngine &engine)
{
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:///qml/ShortCode.qml")));
    // The caller owns the root; create returns null when the component fails to build.
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    if (!root)
        qWarning() << component.errors();
    return root;
}

QStringList texts(QQuickItem *item)
{
    QStringList found;
    for (QQuickItem *child : item->childItems()) {
        const QVariant text = child->property("text");
        // isVisible is the effective visibility, so text under a hidden parent is skipped, though
        // the walk still descends into it.
        if (text.isValid() && child->isVisible())
            found << text.toString();
        found << texts(child);
    }
    return found;
}

} // namespace

void TestShortCode::loadsWithItsDefaults()
{
    QQmlEngine engine;
    auto root = load(engine);
    QVERIFY(root);
    QCOMPARE(root->property("urlQrCode").toString(), QStringLiteral("qrc:/images/cadena.png"));
    QCOMPARE(root->property("code").toString(), QStringLiteral("----"));
    QCOMPARE(root->property("informations").toString(), QStringLiteral("ADRESSE IP: 0.0.0.0"));
    QCOMPARE(root->property("serial").toString(), QStringLiteral("NUMERO DE SERIE: XXXXX"));
    QCOMPARE(root->width(), 1920.0);
    QCOMPARE(root->height(), 1080.0);
    const QStringList shown = texts(root.get());
    QVERIFY(shown.contains(QStringLiteral("ADRESSE IP: 0.0.0.0")));
    QVERIFY(shown.contains(QStringLiteral("OU flashez le QR code ci dessous:")));
    // Without an address the line that names it stays hidden.
    QVERIFY(!shown.join('\n').contains(QStringLiteral("application de gestion")));

    // Setting an address makes its line visible.
    root->setProperty("adresseGestion", QStringLiteral("https://gestion.example"));
    QVERIFY(texts(root.get()).join('\n').contains(QStringLiteral("https://gestion.example")));
}

void TestShortCode::codeFillsTheFourBoxes()
{
    QQmlEngine engine;
    auto root = load(engine);
    QVERIFY(root);
    // The view logs this line when the code changes; ignoreMessage also fails the case if the line
    // is never printed.
    QTest::ignoreMessage(QtDebugMsg, "ShortCode Change...");
    root->setProperty("code", QStringLiteral("A7K2"));
    const QStringList shown = texts(root.get());
    // Each character of the code shows in its own box.
    for (const QString &character : {"A", "7", "K", "2"})
        QVERIFY2(shown.contains(character), qPrintable(character));
}

QTEST_MAIN(TestShortCode)
#include "tst_shortcode.moc"
