// Rewrites one key of a settings file of the data folder (KORVO_DATA_DIR)
// forever, alternating two values; the power-loss test kills it at random
// moments. Arguments: "crypt" or "plain", the file name, the two values.
#include "settings.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    const bool crypt = args.at(1) == QLatin1String("crypt");
    for (long i = 0;; ++i) {
        const QString &value = args.at(3 + (i % 2));
        const bool ok = crypt ? writeParamCrypt(args.at(2), QStringLiteral("VALEUR"), value)
                              : setParam(QStringLiteral("VALEUR"), value, args.at(2));
        if (!ok)
            return 1;
        if (i == 0) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}
