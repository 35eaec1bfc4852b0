// Writes the delivered database with generated documents, for the start-up benchmark
// and for a look at a large register: make_documents FILE COUNT [START]

#include "documentgenerator.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE COUNT [START]\n", argv[0]);
        return 2;
    }
    QElapsedTimer t;
    t.start();
    kesp::test::makeDatabaseWithDocuments(QString::fromLocal8Bit(argv[1]),
                                          QByteArray(argv[2]).toInt(),
                                          argc > 3 ? QByteArray(argv[3]).toUInt() : 2010);
    std::printf("%s documents in %.1f s\n", argv[2], t.elapsed() / 1000.0);
    return 0;
}
