// Soak run of the player's screen under X (xvfb-run -a):
//  1. four zones cycle pictures, scrolling texts and the clock at one-second
//     slides; the resident memory is sampled every minute with the slide count;
//  2. one zone shows a single static picture; the process's CPU time is
//     measured, beside an empty scene measured the same way (the baseline).
// Usage: bench_player_soak [soak minutes, default 20] [idle seconds, default 60]

#include "qmltypes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtWebView/QtWebView>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QVariant call(QObject *root, const char *function, const QVariantList &args)
{
    QGenericArgument a[8];
    for (int i = 0; i < args.size() && i < 8; ++i)
        a[i] = Q_ARG(QVariant, args.at(i));
    QVariant result;
    QMetaObject::invokeMethod(root, function, Q_RETURN_ARG(QVariant, result), a[0], a[1], a[2], a[3], a[4], a[5],
                              a[6], a[7]);
    return result;
}

// Counts the slides that the zones start.
class SlideCounter : public QObject
{
    Q_OBJECT
public:
    qint64 slides = 0;
public slots:
    void slideChanged() { ++slides; }
};

// Receives zone 1's elapsed time as the player does.
class ElapsedReceiver : public QObject
{
    Q_OBJECT
public:
    qint64 received = 0;
public slots:
    void tempsEcoule(int) { ++received; }
};

std::unique_ptr<QQuickView> showScreen(QObject **root)
{
    auto view = std::make_unique<QQuickView>();
    view->resize(1280, 720);
    QQmlComponent component(view->engine());
    component.setData("import QtQuick 2.15\nEcranPrincipal {}\n", QUrl(QStringLiteral("qrc:/qml/soak.qml")));
    QObject *object = component.beginCreate(view->rootContext());
    if (!object) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    object->setProperty("urlAttente", QString());
    object->setProperty("systemProduct", QStringLiteral("ubuntu"));
    component.completeCreate();
    auto *item = qobject_cast<QQuickItem *>(object);
    item->setParentItem(view->contentItem());
    item->setSize(QSizeF(1280, 720));
    view->show();
    *root = object;
    return view;
}

QStringList repeated(int n, const QString &value)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << value;
    return list;
}

// Gives zone `n` its slides and starts it.
void fillZone(QObject *root, int n, const QStringList &types, const QStringList &images, const QStringList &delays)
{
    const int count = types.size();
    const QString z = QString::number(n);
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << QStringLiteral("Texte defilant numero %1 de la zone %2").arg(i).arg(n);
    call(root, qPrintable("showLocalTextEcran" + z),
         {types, texts, repeated(count, QStringLiteral("#FFFFFF")), repeated(count, QStringLiteral("#203080"))});
    call(root, qPrintable("showLocalMediaEcran" + z + "V2"),
         {repeated(count, QStringLiteral("ON")), types, delays, repeated(count, QString()), images,
          repeated(count, QStringLiteral("100")), repeated(count, QString()), types});
    call(root, qPrintable("showNextMediaEcran" + z), {});
}

double idleCpuPercent(QObject *root, const QString &picture, int seconds)
{
    if (root) {
        call(root, "showLocalSizeEcran",
             {"0", "1280", "720", QStringList{"0-0-100-100"}, "NOBRAND", "PLAYER", "NON", "NON"});
        fillZone(root, 1, {QStringLiteral("IMAGE")}, {picture}, {QString::number(seconds * 10)});
    }
    wait(3000); // picture decoded, first frames drawn
    const double cpu = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    wait(seconds * 1000);
    return 100.0 * (cpuSeconds() - cpu) / (clock.elapsed() / 1000.0);
}

} // namespace

int main(int argc, char **argv)
{
    // A device folder of its own: the video player reads its settings there.
    QTemporaryDir device;
    qputenv("KORVO_DATA_DIR", device.path().toLocal8Bit());
    qputenv("KORVO_PLATFORM", "ubuntu");
    // The web engine refuses to start its sandbox as root (CI machines run as root).
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QtWebView::initialize();
    QApplication app(argc, argv);
    registerPlayerQmlTypes();
    const int minutes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20;
    const int idleSeconds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 60;

    QTemporaryDir dir;
    QStringList pictures;
    const QList<QColor> colours{QColor(200, 60, 40), QColor(40, 160, 80), QColor(50, 90, 200), QColor(220, 200, 40)};
    for (int i = 0; i < colours.size(); ++i) {
        QImage image(1920, 1080, QImage::Format_RGB32);
        image.fill(colours.at(i));
        const QString path = dir.filePath(QStringLiteral("p%1.jpg").arg(i));
        image.save(path, "JPG");
        pictures << QUrl::fromLocalFile(path).toString();
    }

    // Baseline: the same window with an empty scene.
    double baseline = 0;
    {
        QQuickView empty;
        empty.resize(1280, 720);
        QQmlComponent blank(empty.engine());
        blank.setData("import QtQuick 2.15\nRectangle { color: \"black\" }\n", QUrl());
        std::unique_ptr<QObject> scene(blank.create());
        qobject_cast<QQuickItem *>(scene.get())->setParentItem(empty.contentItem());
        empty.show();
        baseline = idleCpuPercent(nullptr, QString(), idleSeconds);
    }

    QObject *root = nullptr;
    std::unique_ptr<QQuickView> view = showScreen(&root);
    if (!view)
        return 1;
    SlideCounter counter;
    call(root, "showLocalSizeEcran", {"0", "1280", "720", QStringList{"0-0-50-50", "50-0-50-50", "0-50-50-50",
                                                                    "50-50-50-50"},
                                      "TALVO", "PLAYER", "NON", "NON"});
    const QStringList types{"IMAGE", "WIDGETTEXT", "IMAGE", "WIDGETHEURE", "IMAGE", "WIDGETTEXT"};
    for (int n = 1; n <= 4; ++n) {
        QStringList images;
        for (int i = 0; i < types.size(); ++i)
            images << (types.at(i) == QLatin1String("IMAGE") ? pictures.at((i + n) % pictures.size()) : QString());
        fillZone(root, n, types, images, repeated(types.size(), QStringLiteral("1")));
        QObject *zone = root->findChild<QObject *>(QStringLiteral("ecran%1").arg(n));
        QQmlProperty(zone, QStringLiteral("index")).connectNotifySignal(&counter, SLOT(slideChanged()));
    }

    std::printf("minute  slides  rss_mb\n");
    std::printf("%6d  %6lld  %6.1f\n", 0, counter.slides, residentMb());
    QList<QPair<qint64, double>> samples;
    for (int m = 1; m <= minutes; ++m) {
        wait(60000);
        samples.append({counter.slides, residentMb()});
        std::printf("%6d  %6lld  %6.1f\n", m, counter.slides, samples.last().second);
        std::fflush(stdout);
    }
    // Growth after the warm-up (the first three minutes of a longer run): the
    // least-squares slope of the resident memory against the slide count, per
    // thousand slides, with the range of the samples (picture buffers come and go).
    const int warmUp = minutes > 4 ? 3 : 1;
    if (samples.size() > warmUp + 1) {
        const auto kept = samples.mid(warmUp - 1);
        double sx = 0, sy = 0, sxx = 0, sxy = 0, low = kept.first().second, high = low;
        for (const auto &sample : kept) {
            sx += sample.first;
            sy += sample.second;
            sxx += double(sample.first) * sample.first;
            sxy += sample.first * sample.second;
            low = qMin(low, sample.second);
            high = qMax(high, sample.second);
        }
        const int n = kept.size();
        const double slope = (n * sxy - sx * sy) / qMax(1.0, n * sxx - sx * sx);
        std::printf("after %d minute(s) of warm-up: %lld slides, resident %.1f to %.1f MB, "
                    "slope %.3f MB per 1000 slides\n",
                    warmUp, kept.last().first - kept.first().first, low, high, slope * 1000.0);
    }

    const double idle = idleCpuPercent(root, pictures.first(), idleSeconds);
    std::printf("static picture: %.2f %% of one core; empty scene in the same window: %.2f %%\n", idle, baseline);
    // The player receives zone 1's elapsed time every 10 ms; measured the same way.
    ElapsedReceiver receiver;
    QObject::connect(root, SIGNAL(qmlSignalTempsEcoule(int)), &receiver, SLOT(tempsEcoule(int)));
    const double followed = idleCpuPercent(root, pictures.first(), idleSeconds);
    std::printf("static picture with a receiver of its elapsed time (as in the player): %.2f %% of one core "
                "(%lld values received)\n", followed, receiver.received);
    return 0;
}

#include "main.moc"
