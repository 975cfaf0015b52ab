/*
 * Reads class names and tag properties from Qt objects; a null object reads as empty or 0, and the
 * setters ignore it.
 */
#include "OrvelControls.h"

namespace zelvo {

QString ClassNameOf(const QMetaObject* AClass)
{
    if (!AClass)
        return {};
    const QString name = QString::fromLatin1(AClass->className());
    // Searching from the end drops nested namespaces too: "a::b::C" becomes "C", with pos + 2
    // stepping over both colons.
    const qsizetype pos = name.lastIndexOf(QLatin1String("::"));
    return pos < 0 ? name : name.mid(pos + 2);
}

QString ClassNameOf(const QObject* AObject)
{
    return AObject ? ClassNameOf(AObject->metaObject()) : QString();
}

int GetTag(const QObject* AObject)
{
    return AObject ? AObject->property("Tag").toInt() : 0;
}

void SetTag(QObject* AObject, int AValue)
{
    if (AObject)
        AObject->setProperty("Tag", AValue);
}

QString GetTagString(const QObject* AObject)
{
    return AObject ? AObject->property("TagString").toString() : QString();
}

void SetTagString(QObject* AObject, const QString& AValue)
{
    if (AObject)
        AObject->setProperty("TagString", AValue);
}

} // namespace zelvo
