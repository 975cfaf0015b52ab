// Update archives installed over a program folder in a temporary folder. The input either is the
// archive itself or describes one (entry names, folders, links, mode bits, contents) that is then
// written with libzip; either way it is signed with a key made for the run, so the install goes
// past the signature check. Whatever the archive holds, nothing is written outside the program
// folder, the program file is always there complete, and a refused archive leaves the folder as
// it was.

#include "FuzzSupport.h"
#include "UpdateInstall.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <fuzzer/FuzzedDataProvider.h>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <zip.h>

using namespace zelvo;

namespace {

EVP_PKEY* GKey = nullptr;
QByteArray GPublicKey;
QString GRun;     // cleared for every input
QString GProgram; // GRun/prog/zelvo
const QByteArray OldProgram = "old program";

const QString KVersion = QStringLiteral("2612141700");

QByteArray Sign(const QByteArray& AData)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    size_t size = 64;
    QByteArray signature(64, '\0');
    if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, GKey) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(AData.constData()),
                       static_cast<size_t>(AData.size())) != 1)
        qFatal("cannot sign");
    return signature;
}

// Every file and folder below AFolder with its content (folders empty), "/"-separated.
QMap<QString, QByteArray> Tree(const QString& AFolder)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(AFolder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(AFolder);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        tree.insert(base.relativeFilePath(path),
                    it.fileInfo().isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return tree;
}

// An archive entry the input describes: a name from a list of troublemakers or its own, and
// what it is.
void AddEntry(zip_t* AZip, FuzzedDataProvider& AInput)
{
    static const char* const names[] = {"zelvo",
                                        "./zelvo",
                                        "zelvo/",
                                        "lib/",
                                        "lib/libzelvo.so",
                                        "lib\\plugin.dll",
                                        "keep.txt",
                                        "keep.txt/x",
                                        "../outside/evil",
                                        "..\\outside\\evil",
                                        "a/../../outside/evil",
                                        "/outside-absolute",
                                        "C:\\evil",
                                        ".update-staging/x",
                                        ".",
                                        "./",
                                        "",
                                        "a",
                                        "a/",
                                        "a/b",
                                        "zelvo_moved"};
    QByteArray name;
    switch (AInput.ConsumeIntegralInRange(0, 2)) {
    case 0:
        name = AInput.PickValueInArray(names);
        break;
    case 1:
        name = QFile::encodeName(GRun + QStringLiteral("/outside/absolute"));
        break;
    default:
        name = QByteArray::fromStdString(AInput.ConsumeRandomLengthString(40));
    }
    const std::string content = AInput.ConsumeRandomLengthString(200);
    zip_int64_t index;
    if (AInput.ConsumeBool()) {
        index = zip_dir_add(AZip, name.constData(), ZIP_FL_ENC_GUESS);
    } else {
        zip_source_t* source = zip_source_buffer(AZip, nullptr, 0, 0);
        if (!content.empty()) {
            zip_source_free(source);
            void* copy = malloc(content.size());
            memcpy(copy, content.data(), content.size());
            source = zip_source_buffer(AZip, copy, content.size(), 1);
        }
        index = zip_file_add(AZip, name.constData(), source, ZIP_FL_ENC_GUESS);
        if (index < 0)
            zip_source_free(source);
    }
    if (index < 0)
        return;
    zip_set_file_compression(AZip, static_cast<zip_uint64_t>(index),
                             AInput.ConsumeBool() ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    if (AInput.ConsumeBool()) {
        static const mode_t types[] = {S_IFREG, S_IFDIR, S_IFLNK, S_IFIFO, 0};
        const mode_t mode = AInput.PickValueInArray(types) | AInput.ConsumeIntegralInRange<mode_t>(0, 07777);
        zip_file_set_external_attributes(AZip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(mode) << 16);
    }
}

bool WriteArchive(const QString& APath, FuzzedDataProvider& AInput)
{
    if (AInput.ConsumeBool()) {
        QFile file(APath);
        const std::string bytes = AInput.ConsumeRemainingBytesAsString();
        return file.open(QIODevice::WriteOnly) &&
               file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                   static_cast<qint64>(bytes.size());
    }
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(APath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        qFatal("cannot create an archive");
    for (int i = AInput.ConsumeIntegralInRange(0, 6); i > 0; --i)
        AddEntry(zip, AInput);
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        return false;
    }
    // libzip writes nothing for an archive without entries.
    return QFile::exists(APath);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartUnits();
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
    if (EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &GKey) != 1)
        qFatal("cannot make a key");
    QByteArray raw(32, '\0');
    size_t size = 32;
    EVP_PKEY_get_raw_public_key(GKey, reinterpret_cast<unsigned char*>(raw.data()), &size);
    GPublicKey = raw.toBase64();
    GRun = fuzz::WorkFolder() + QStringLiteral("/run");
    GProgram = GRun + QStringLiteral("/prog/zelvo");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    FuzzedDataProvider input(AData, ASize);
    QDir(GRun).removeRecursively();
    QDir().mkpath(GRun + QStringLiteral("/prog/lib"));
    QDir().mkpath(GRun + QStringLiteral("/outside"));
    QFile program(GProgram);
    program.open(QIODevice::WriteOnly);
    program.write(OldProgram);
    program.close();
    QFile keep(GRun + QStringLiteral("/prog/keep.txt"));
    keep.open(QIODevice::WriteOnly);
    keep.write("kept");
    keep.close();

    const QString archive = GRun + QStringLiteral("/download.zip");
    if (!WriteArchive(archive, input))
        return 0;
    QFile archiveFile(archive);
    archiveFile.open(QIODevice::ReadOnly);
    // The signature covers the download's version word, then the archive.
    const QByteArray signature = Sign(KVersion.toUtf8() + archiveFile.readAll());
    archiveFile.close();
    QFile signatureFile(archive + QStringLiteral(".sig"));
    signatureFile.open(QIODevice::WriteOnly);
    signatureFile.write(signature);
    signatureFile.close();

    const QMap<QString, QByteArray> before = Tree(GRun);
    bool installed = false;
    try {
        InstallUpdate(archive, archive + QStringLiteral(".sig"), KVersion, GProgram, {}, GPublicKey);
        installed = true;
    } catch (const EAssertionFailed&) {
        throw;
    } catch (const Exception&) {
    }
    const QMap<QString, QByteArray> after = Tree(GRun);

    // Outside the program folder nothing changed: no file was written through "..", an absolute
    // path or a link, and the staging folder is gone.
    auto outside = [](const QMap<QString, QByteArray>& ATree) {
        QMap<QString, QByteArray> rest;
        for (auto it = ATree.cbegin(); it != ATree.cend(); ++it)
            if (!it.key().startsWith(QLatin1String("prog/")))
                rest.insert(it.key(), it.value());
        return rest;
    };
    if (outside(after) != outside(before) || after.contains(QStringLiteral("prog/.update-staging")) ||
        QFileInfo::exists(QStringLiteral("/outside-absolute")))
        __builtin_trap();
    if (!after.contains(QStringLiteral("prog/zelvo")))
        __builtin_trap();
    // A refused archive leaves the program folder as it was.
    if (!installed && after != before)
        __builtin_trap();
    return 0;
}
