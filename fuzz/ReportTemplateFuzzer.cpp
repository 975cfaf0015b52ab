// Print templates as the program loads them from "report01.fr3": the XML reader with its
// attributes, bands, objects and embedded pictures (PNG and SVG). A template is read or refused
// with EReportError; what was read saves and reads back to the same file.

#include "FuzzSupport.h"
#include "ReportError.h"
#include "ReportXml.h"

#include <QBuffer>

using namespace zelvo;

namespace {

QByteArray Write(const ReportTemplate& ATemplate)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeReportTemplate(ATemplate, buffer);
    return bytes;
}

ReportTemplate Read(const QByteArray& ABytes)
{
    QBuffer buffer;
    buffer.setData(ABytes);
    buffer.open(QIODevice::ReadOnly);
    return readReportTemplate(buffer);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartUnits(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    QByteArray saved;
    try {
        saved = Write(Read(fuzz::Bytes(AData, ASize)));
    } catch (const EReportError&) {
        return 0;
    }
    // A template the program could read and save must load again, unchanged.
    try {
        if (Write(Read(saved)) != saved)
            __builtin_trap();
    } catch (const EReportError&) {
        __builtin_trap();
    }
    return 0;
}
