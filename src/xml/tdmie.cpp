#include "tdmie.h"

#include "declarationdocument.h"
#include "dialogs.h"
#include "errors.h"
#include "filewriting.h"
#include "filingstate.h"
#include "tdmmain.h"
#include "xmlstore.h"

#include <QDir>
#include <QFileInfo>

namespace kesp::xml {

namespace {
TdmIE *g_dmIE = nullptr;
}

TdmIE::TdmIE(QObject *parent)
    : QObject(parent)
    , m_useMainDatabase(true)
{
    g_dmIE = this;
}

TdmIE::TdmIE(const QSqlDatabase &db, QObject *parent)
    : QObject(parent)
    , m_db(db)
{
}

TdmIE::~TdmIE()
{
    m_document.reset();
    if (g_dmIE == this)
        g_dmIE = nullptr;
}

TdmIE *dmIE()
{
    return g_dmIE;
}

QSqlDatabase TdmIE::database() const
{
    if (m_useMainDatabase && storage::dmMain())
        return storage::dmMain()->database();
    return m_db;
}

void TdmIE::forgetStatementsOfOtherConnection(const QSqlDatabase &db)
{
    // Statements prepared on another connection (the main one was replaced) are no use.
    if (m_statementsConnection != db.connectionName()) {
        m_statements.reset();
        m_document.reset();
        m_statementsConnection = db.connectionName();
    }
}

bool TdmIE::ExportXML(int DeklaraciaCode, const QString &FileName)
{
    const QSqlDatabase db = database();
    QByteArray bytes;
    if (m_useMainDatabase) {
        // The process-wide module keeps nothing on the main connection.
        bytes = writeXml(loadDocument(db, DeklaraciaCode));
    } else {
        forgetStatementsOfOtherConnection(db);
        if (!m_document)
            m_document = std::make_unique<storage::DeclarationDocument>(db);
        bytes = writeXml(loadDocument(*m_document, DeklaraciaCode));
    }
    if (const QString why = writeWholeFile(FileName, bytes); !why.isEmpty()) {
        // The reason follows on its own line: the user can act on it.
        dialogs().message(Dialogs::Icon::Error,
                          QStringLiteral("Error Saving File\n\r%1\n\r%2")
                              .arg(QDir::toNativeSeparators(FileName), why),
                          Dialogs::Ok);
        return false;
    }
    // The file is written whatever happens to its record: a state that cannot be written
    // only shows the document as less advanced than it is.
    try {
        storage::recordExport(db,
                              DeklaraciaCode,
                              QFileInfo(FileName).absoluteFilePath(),
                              storage::sha256Hex(bytes),
                              storage::documentContentHash(db, DeklaraciaCode));
    } catch (const Error &) {
    }
    return true;
}

int TdmIE::ImportXML(const QString &FileName, bool IsRaiseExceptions, int &viDeklaraciaPKCode)
{
    viDeklaraciaPKCode = -1;
    try {
        const XmlDocument document = readXml(readXmlFile(FileName));
        const QSqlDatabase db = database();
        forgetStatementsOfOtherConnection(db);
        try {
            viDeklaraciaPKCode = storeNewDocument(db, document, m_statements);
        } catch (...) {
            m_statements.reset();
            throw;
        }
    } catch (const FormatError &e) {
        if (IsRaiseExceptions)
            throw;
        return e.kind();
    }
    // The process-wide module keeps no statement on the main connection, which may close
    // before it goes.
    if (m_useMainDatabase)
        m_statements.reset();
    return 1;
}

} // namespace kesp::xml
