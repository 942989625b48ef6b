// The commands of qmtool. Each command gets its own arguments (without the command
// name) and returns the process exit status: 0 success, 1 failure (message on standard
// error), 2 usage error.
#pragma once

#include "platform/PrintableText.h"

#include <QStringList>

namespace qmtool {

enum ExitStatus
{
    Success = 0,
    Failure = 1,
    UsageError = 2
};

struct Command
{
    const char* name;
    const char* summary;
    int (*run)(const QStringList& args);
};

using qm::platform::printable;
using qm::platform::printableMessage;

int runArchive(const QStringList& args);
int runStoredData(const QStringList& args);
int runVersionInfo(const QStringList& args);
int runStats(const QStringList& args);
int runOverview(const QStringList& args);
int runCustomers(const QStringList& args);
int runDemoDatabase(const QStringList& args);

} // namespace qmtool
