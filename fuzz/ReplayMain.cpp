// Replays a fuzz target's stored corpus (the folder in $QM_FUZZ_CORPUS) through its
// LLVMFuzzerTestOneInput, so every input that ever found a fault stays a regression test.
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main()
{
    QTextStream err(stderr);
    const QString folder = qEnvironmentVariable("QM_FUZZ_CORPUS");
    const QFileInfoList inputs = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    if (inputs.isEmpty()) {
        err << "no corpus in '" << folder << "'\n";
        return 1;
    }
    for (const QFileInfo& input : inputs) {
        QFile file(input.filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            err << "cannot read " << input.filePath() << '\n';
            return 1;
        }
        const QByteArray bytes = file.readAll();
        // Named before it runs, so an input that crashes the target is known by name.
        err << "replaying " << input.fileName() << Qt::endl;
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    }
    err << "replayed " << inputs.size() << " inputs\n";
    return 0;
}
