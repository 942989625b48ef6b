// qmtool versioninfo: the version information of a program file, as TCEVersionInfo reads it.
#include "Commands.h"
#include "storage/CEVersionInfo.h"

#include <QFileInfo>
#include <QTextStream>

int qmtool::runVersionInfo(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const char usage[] = "Usage: qmtool versioninfo FILE\n"
                         "Prints the fourteen version properties of a program file (an ELF program of\n"
                         "ours or a Windows PE file), one 'Name: value' per line; a file without version\n"
                         "information shows \"<info not available>\" in every property.\n";
    // "--help" or "-h" is recognised only as the single argument; with other arguments it falls to
    // the usage error.
    if (args.size() == 1 &&
        (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))) {
        out << usage;
        return Success;
    }
    if (args.size() != 1) {
        err << "qmtool versioninfo: expected one FILE\n" << usage;
        return UsageError;
    }
    const QFileInfo file(args.first());
    // A missing or unreadable file is reported as Failure here, before GetInfo runs.
    if (!file.isFile() || !file.isReadable()) {
        err << "qmtool versioninfo: cannot read " << printable(args.first()) << '\n';
        return Failure;
    }
    TCEVersionInfo info;
    info.GetInfo(args.first());
    // Properties pairs each display name with a pointer to a member of TCEVersionInfo, so every
    // property is read from info through that pointer and printed as one line.
    for (const TCEVersionInfo::Property& property : TCEVersionInfo::Properties)
        out << property.name << ": " << printable(info.*property.member) << '\n';
    return Success;
}
