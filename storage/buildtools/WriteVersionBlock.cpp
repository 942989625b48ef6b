// Build step of qm_add_version_info (cmake/QmVersionInfo.cmake): writes the version
// block of one of our programs, which the build then puts into the program's ELF section.
//   qm_write_version_block OUTPUT [--language=HEX] [--code-page=DECIMAL] NAME=VALUE...
// FileVersion and ProductVersion also give the numbers of the fixed file info.
#include "platform/Error.h"
#include "platform/FileReplacement.h"
#include "platform/VersionResource.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    QTextStream err(stderr);
    if (args.isEmpty()) {
        err << "usage: qm_write_version_block OUTPUT [--language=HEX] [--code-page=DECIMAL] NAME=VALUE...\n";
        return 2;
    }
    qm::platform::VersionInfoContent content;
    for (const QString& arg : args.mid(1)) {
        if (arg.startsWith(QLatin1String("--language="))) {
            content.language = arg.section(QLatin1Char('='), 1).toUShort(nullptr, 16);
            continue;
        }
        if (arg.startsWith(QLatin1String("--code-page="))) {
            content.codePage = arg.section(QLatin1Char('='), 1).toUShort();
            continue;
        }
        const qsizetype equals = arg.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            err << "qm_write_version_block: expected NAME=VALUE, got '" << arg << "'\n";
            return 2;
        }
        const QString name = arg.left(equals);
        const QString value = arg.mid(equals + 1);
        content.strings.emplace_back(name, value);
        if (name == QLatin1String("FileVersion"))
            content.fileVersion = qm::platform::versionNumbers(value);
        else if (name == QLatin1String("ProductVersion"))
            content.productVersion = qm::platform::versionNumbers(value);
    }
    try {
        qm::platform::writeFileReplacing(args.first(), qm::platform::buildVersionInfo(content));
    } catch (const qm::Error& error) {
        err << "qm_write_version_block: " << error.message() << '\n';
        return 1;
    }
    return 0;
}
