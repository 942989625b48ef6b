// Build step of qm_embed_stored_data (cmake/QmStoredData.cmake): packs files into the
// "StoredData" bytes of a file store, which the build then embeds as a Qt resource.
//   qm_pack_stored_data OUTPUT NAME=FILE...
#include "platform/Error.h"
#include "storage/StoredDataFiles.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    QTextStream err(stderr);
    if (args.size() < 2) {
        err << "usage: qm_pack_stored_data OUTPUT NAME=FILE...\n";
        return 2;
    }
    QString bad;
    const auto files = parseStoredFileArguments(args.mid(1), &bad);
    if (!files) {
        err << "qm_pack_stored_data: expected NAME=FILE with a plain file name, got '" << bad << "'\n";
        return 2;
    }
    try {
        writeFileContents(args.first(), packStoredData(*files));
    } catch (const qm::Error& error) {
        err << "qm_pack_stored_data: " << error.message() << '\n';
        return 1;
    }
    return 0;
}
