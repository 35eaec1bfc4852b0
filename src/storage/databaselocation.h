#pragma once

#include <QString>

namespace kesp::storage {

// The folders in which the program looks for KESP.ddb.
struct DatabasePlaces
{
    // The folder of the running executable: a build, or a copy the user may write.
    QString programDir;
    // The user's own folder for the program's data ($XDG_DATA_HOME/KESP).
    QString userDataDir;
    // Where an installed package keeps the delivered file, read-only.
    QString deliveredDir;

    // The places of the running program: the delivered file of an installed copy lies in
    // share/kesp beside the folder of the executable (/usr/bin -> /usr/share/kesp).
    static DatabasePlaces ofThisProgram();
};

// The file the program opens, and whether it has to be made first.
struct DatabaseChoice
{
    QString path;
    // Set on the first start of an installed copy: the delivered file to copy to path.
    QString copyFrom;
    // For the user, when a KESP.ddb beside the program exists but cannot be written: names
    // it and the file used instead.
    QString notice;
};

// Where the documents live. A writable KESP.ddb beside the program wins (the layout a build
// makes). Otherwise the user's own KESP.ddb; when there is none yet, it is to be copied from
// the delivered file: a read-only one beside the program, or the one an installed package
// carries. Reads the files and changes nothing. Throws DatabaseOpenError, naming the file,
// when no delivered file can be used.
DatabaseChoice chooseDatabase(const DatabasePlaces &places);

// Applies chooseDatabase: copies the delivered file into the user's folder when the choice
// says so, and returns the file to open. The copy appears whole or not at all. Throws
// DatabaseOpenError, naming the file, when the copy cannot be made. The choice's notice goes
// to *notice.
QString prepareDatabase(const DatabasePlaces &places, QString *notice = nullptr);

} // namespace kesp::storage
