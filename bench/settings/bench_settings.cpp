// Reading an enciphered player file of N keys: getParamCrypt of one key and
// a ParamStore "ALL" load, against the raw cost of reading the file,
// hex-decoding it and running RC4 over it, in the same run.
//
//   build/bench/settings/bench_settings --benchmark_counters_tabular=true
#include "paramstore.h"
#include "settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <utility>

namespace {

// Set by main before any benchmark runs, and every helper below resolves file names inside it.
QTemporaryDir *folder = nullptr;

// "P<N>.orvik": N keys like a player file's, ~60 bytes a line, and a fingerprint.
QString playerFile(int keys)
{
    const QString name = QStringLiteral("P%1.orvik").arg(keys);
    // A file already written for this key count is reused, so the three benchmarks and their
    // repeated setup calls all read the same file, written once per run.
    if (QFile::exists(folder->path() + '/' + name))
        return name;
    QFile(folder->path() + '/' + name).open(QIODevice::WriteOnly);
    QList<QStringList> table{{}, {}};
    for (int i = 0; i < keys; ++i) {
        // Keys are zero-padded to at least three digits: 7 gives "#007#" and 1234 gives "#1234#".
        table[0] << QStringLiteral("#%1#").arg(i, 3, 10, QChar('0'));
        table[1] << QStringLiteral("VARNELLE/VIDEO/clip_%1_Entrée_été.mp4|10|0|0").arg(i);
    }
    writeParamFileCrypt(table, name);
    writeParamCrypt(name, QStringLiteral("PLAYLISTNAME"), QStringLiteral("Hall")); // adds the fingerprint
    return name;
}

// Baseline: file read, hex decode and RC4 written out by hand.
QString rawDecipher(const QString &path, const QByteArray &key)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray hex = file.readAll();
    QByteArray bytes = QByteArray::fromHex(hex);
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    unsigned char j = 0;
    // RC4 key schedule: each key byte, cycled by i % key.size(), is mixed into the permutation s.
    // The unsigned char arithmetic wraps modulo 256.
    for (int i = 0; i < 256; ++i) {
        j = static_cast<unsigned char>(j + s[i] + static_cast<unsigned char>(key[i % key.size()]));
        std::swap(s[i], s[j]);
    }
    unsigned char a = 0;
    unsigned char b = 0;
    // The keystream phase XORs each decoded byte in place with the next byte that s produces.
    for (char &c : bytes) {
        a = static_cast<unsigned char>(a + 1);
        b = static_cast<unsigned char>(b + s[a]);
        std::swap(s[a], s[b]);
        c = static_cast<char>(c ^ s[static_cast<unsigned char>(s[a] + s[b])]);
    }
    // Latin-1 maps each deciphered byte to exactly one character, so the text keeps the byte
    // count.
    return QString::fromLatin1(bytes.constData(), bytes.size());
}

void setBytes(benchmark::State &state, const QString &name)
{
    // Bytes processed is the iterations times the file size, so throughput is reported in file
    // bytes per second. N is the key count, which lets Complexity(oN) fit the time against it.
    state.SetBytesProcessed(state.iterations() * QFile(folder->path() + '/' + name).size());
    state.SetComplexityN(state.range(0));
}

void BM_RawReadHexRc4(benchmark::State &state)
{
    const QString name = playerFile(int(state.range(0)));
    const QString path = folder->path() + '/' + name;
    // The RC4 key is the hex-decoded settings key, so the baseline deciphers the same file with
    // the same key as the library calls.
    const QByteArray key = QByteArray::fromHex(settingsKey().toLatin1());
    for (auto _ : state)
        benchmark::DoNotOptimize(rawDecipher(path, key));
    setBytes(state, name);
}

void BM_GetParamCryptOneKey(benchmark::State &state)
{
    const QString name = playerFile(int(state.range(0)));
    // This is the last key that playerFile wrote, for example "#299#" for 300 keys.
    const QString last = QStringLiteral("#%1#").arg(int(state.range(0)) - 1, 3, 10, QChar('0'));
    for (auto _ : state)
        benchmark::DoNotOptimize(getParamCrypt(last, name));
    setBytes(state, name);
}

void BM_ParamStoreLoadAll(benchmark::State &state)
{
    const QString name = playerFile(int(state.range(0)));
    for (auto _ : state) {
        // The store is built inside the loop, so each iteration loads into a new ParamStore.
        ParamStore params;
        benchmark::DoNotOptimize(params.loadParams(name, {QStringLiteral("ALL")}));
    }
    setBytes(state, name);
}

// Each size is four times the one before, which spreads the points for the O(N) fit.
BENCHMARK(BM_RawReadHexRc4)->Arg(300)->Arg(1200)->Arg(4800)->Complexity(benchmark::oN);
BENCHMARK(BM_GetParamCryptOneKey)->Arg(300)->Arg(1200)->Arg(4800)->Complexity(benchmark::oN);
BENCHMARK(BM_ParamStoreLoadAll)->Arg(300)->Arg(1200)->Arg(4800)->Complexity(benchmark::oN);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QTemporaryDir dir;
    // dir lives until main returns, which is after all benchmarks have finished.
    folder = &dir;
    qputenv("KORVO_DATA_DIR", dir.path().toLocal8Bit() + '/');
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
