// Installing an update (signature check, unpacking into the staging folder, swap) against plain
// `unzip` of the same 20 MB archive, measured in the same run; prints the ratio.

#include "RatioReporter.h"
#include "UpdateInstall.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <openssl/evp.h>
#include <zip.h>

using namespace zelvo;

namespace {

// The members are initialised in the order they are declared, and the paths build on earlier ones:
// dir comes before archive, archive before signature, programDir before programFile. Reordering
// them would use members that are not yet constructed.
struct Fixture
{
    QTemporaryDir dir;
    QString archive = dir.filePath(QStringLiteral("download.zip"));
    QString signature = archive + QStringLiteral(".sig");
    QString version = QStringLiteral("2612141700");
    QString programDir = dir.filePath(QStringLiteral("program"));
    QString programFile = programDir + QStringLiteral("/zelvo");
    QString unzipDir = dir.filePath(QStringLiteral("unzip"));
    QByteArray publicKey;

    Fixture()
    {
        // A program that barely compresses and resources that compress well, as real builds have.
        QList<QPair<QByteArray, QByteArray>> files;
        // 17 MiB are 4456448 whole 32-bit words, so the fill leaves no byte of the uninitialised
        // buffer unset. The fixed seed yields the same contents in each run, which keeps archive
        // sizes comparable.
        QByteArray program(17 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator random(42);
        random.fillRange(reinterpret_cast<quint32*>(program.data()), program.size() / 4);
        files.append({"zelvo", program});
        for (int i = 0; i < 24; ++i) {
            QByteArray text;
            // Whole lines are added until the text reaches 512 KiB, so a part can exceed that by
            // less than one line. The 24 parts come to about 12 MiB before compression.
            while (text.size() < 512 * 1024)
                text += QByteArray::number(random.generate()) + " ticket row " + QByteArray::number(i) + "\n";
            files.append({"resources/part" + QByteArray::number(i) + ".txt", text});
        }
        int error = 0;
        zip_t* zip = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        // With the last argument of zip_source_buffer at 0, libzip neither copies nor frees the
        // data and reads it only in zip_close. The loop therefore binds references into files, and
        // that list must stay alive and unchanged until the archive is closed.
        for (const auto& [name, data] : files)
            zip_file_add(zip, name.constData(), zip_source_buffer(zip, data.constData(), data.size(), 0), 0);
        if (!zip || zip_close(zip) != 0)
            throw std::runtime_error("cannot write the archive");
        // Signing reads the archive back from disk, so it can only follow zip_close, which writes
        // it.
        sign();
    }

    // Makes a new Ed25519 key pair for each fixture. The private key is freed when the function
    // returns; the public one is kept as Base64 text for InstallUpdate, while the signature file
    // holds the 64 raw bytes.
    void sign()
    {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
            EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
        EVP_PKEY* key = nullptr;
        EVP_PKEY_keygen_init(ctx.get());
        EVP_PKEY_keygen(ctx.get(), &key);
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> owner(key, &EVP_PKEY_free);
        unsigned char raw[32];
        size_t rawSize = sizeof(raw);
        EVP_PKEY_get_raw_public_key(key, raw, &rawSize);
        publicKey = QByteArray(reinterpret_cast<const char*>(raw), 32).toBase64();

        QFile file(archive);
        file.open(QIODevice::ReadOnly);
        // The signature covers the download's version word, then the archive.
        const QByteArray data = version.toUtf8() + file.readAll();
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        QByteArray sig(64, '\0');
        size_t sigSize = 64;
        // No digest is named because Ed25519 does its own hashing. It also works only in one shot,
        // which is why version and archive are joined in memory instead of being fed in pieces.
        EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, key);
        EVP_DigestSign(md.get(), reinterpret_cast<unsigned char*>(sig.data()), &sigSize,
                       reinterpret_cast<const unsigned char*>(data.constData()), data.size());
        QFile out(signature);
        out.open(QIODevice::WriteOnly);
        out.write(sig);
    }

    // Puts back a folder with nothing but a small old program file, so that each installation
    // starts from the same state and not from the result of the one before.
    void resetProgramFolder() const
    {
        QDir(programDir).removeRecursively();
        QDir().mkpath(programDir);
        QFile program(programFile);
        program.open(QIODevice::WriteOnly);
        program.write("old build");
    }
};

// Built on the first call and then shared, so both benchmarks work on the same archive. It lives
// until the program exits, when its temporary folder is removed.
Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void BM_InstallUpdate(benchmark::State& AState)
{
    const Fixture& f = fixture();
    for (auto _ : AState) {
        AState.PauseTiming();
        f.resetProgramFolder();
        AState.ResumeTiming();
        InstallUpdate(f.archive, f.signature, f.version, f.programFile, {}, f.publicKey);
    }
    // Counts the compressed archive size per iteration, as BM_Unzip does, so the two throughput
    // figures can be compared directly.
    AState.SetBytesProcessed(AState.iterations() * QFile(f.archive).size());
}

void BM_Unzip(benchmark::State& AState)
{
    const Fixture& f = fixture();
    // The option -o stops unzip from asking before it overwrites, which would block the run, and
    // -q drops the list of files. The measured time includes the shell and the process that
    // std::system starts.
    const QByteArray command =
        QStringLiteral("unzip -o -q '%1' -d '%2'").arg(f.archive, f.unzipDir).toLocal8Bit();
    for (auto _ : AState) {
        AState.PauseTiming();
        QDir(f.unzipDir).removeRecursively();
        AState.ResumeTiming();
        if (std::system(command.constData()) != 0)
            AState.SkipWithError("unzip failed");
    }
    AState.SetBytesProcessed(AState.iterations() * QFile(f.archive).size());
}

// The fixed count of 8 becomes part of the name, as in "BM_Unzip/iterations:8/real_time". A change
// here must be repeated in main's PrintRatio call.
BENCHMARK(BM_Unzip)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(BM_InstallUpdate)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // This first call of fixture() generates, packs and signs the archive before any benchmark
    // starts, which keeps that work out of the measurements.
    std::printf("archive: %.1f MB\n", QFile(fixture().archive).size() / 1e6);
    zelvo::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("install (verify + unpack + swap) vs unzip",
                        "BM_InstallUpdate/iterations:8/real_time", "BM_Unzip/iterations:8/real_time", 1.0);
    benchmark::Shutdown();
    return 0;
}
