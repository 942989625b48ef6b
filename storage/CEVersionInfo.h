// TCEVersionInfo reads the version-information block of an executable file: from a
// named ELF section of our own programs, or from the resources of a Windows PE file
// (platform/VersionResource.h). It exposes the ten standard strings and the file
// version split into four parts. Nothing is reported on failure: a file without version
// information gives InfoNotAvailable in all fourteen properties.
#pragma once

#include <QObject>
#include <QString>
#include <array>

class TCEVersionInfo : public QObject
{
    Q_OBJECT
public:
    static constexpr QLatin1String InfoNotAvailable{"<info not available>"};

    // Reads the version information of the running program's own file.
    explicit TCEVersionInfo(QObject* AOwner = nullptr);

    // Reads the version information of FName and replaces all fourteen properties.
    void GetInfo(const QString& FName);
    // The same from the bytes of an executable image, and from a version block itself.
    void GetInfoFromImage(QByteArrayView image);
    void GetInfoFromBlock(QByteArrayView block);

    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString Internalname;
    QString LegalCopyright;
    QString LegalTradeMarks;
    QString OriginalFilename;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString MajorVersion;
    QString MinorVersion;
    QString Release;
    QString Build;

    // The fourteen properties in their order; the first ten are filled from the block's
    // string of stringName.
    struct Property
    {
        const char* name;
        const char* stringName;
        QString TCEVersionInfo::*member;
    };
    static const std::array<Property, 14> Properties;

private:
    void setAll(QLatin1String text);
    void splitFileVersion();
};
