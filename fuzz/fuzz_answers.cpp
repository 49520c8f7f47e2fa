// The JSON answers of the outside services: retail tickets, weather, crowd
// level, avalanche risk and the management server's short requests.
#include "affluenceanswer.h"
#include "avalanchesanswer.h"
#include "fuzzdevice.h"
#include "servicerequests.h"
#include "solvaneticket.h"
#include "weatheranswer.h"
#include "weatherdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The shared device is built on the first run only, so the temporary data folder and the
    // silenced log exist before any parser runs.
    fuzzdevice::device();
    const QByteArray input = fuzzdevice::bytes(data, size);
    const QString text = QString::fromUtf8(input);

    const SolvaneTicket ticket = parseSolvaneTicket(text);
    composeSolvaneFields(ticket, QString::fromLatin1(kSolvaneAccount));
    // The same ticket is composed once with the account and once with an empty one, so both
    // branches of the composer see every input.
    composeSolvaneFields(ticket, QString());
    formatPrice(ticket.totalTTC, ticket.devise);
    ticketAmount(ticket.economics);
    ticketTranslationName(ticket.language);
    maskTicketText(text);
    ticketFileUrl(ticket.logoPath, QStringLiteral("ubuntu"));

    WeatherData now;
    weatheranswer::readCurrent(input, &now);
    bool warning = false;
    const QList<WeatherData *> forecast = weatheranswer::readForecast(input, &warning);
    // The forecast entries are deleted here, so that no run leaves objects behind.
    qDeleteAll(forecast);

    affluenceanswer::Level level;
    affluenceanswer::read(input, &level);

    QString risk;
    avalanchesanswer::readLevel(input, &risk);
    avalanchesanswer::pictogram(risk);

    // Every kind from 0 to KindCount - 1 reads the same bytes.
    for (int kind = 0; kind < servicerequests::KindCount; ++kind) {
        const servicerequests::Answer answer =
            servicerequests::parse(servicerequests::Kind(kind), input, QStringLiteral("S123"), QStringLiteral("Sortie"));
        // The result always carries as many values as its kind.
        FUZZ_CHECK(answer.values.size() == servicerequests::failed(servicerequests::Kind(kind), QString()).values.size());
    }
    return 0;
}
