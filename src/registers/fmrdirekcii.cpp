/*
 * Describes the register of regional directorates as a RegisterWindow definition, and keeps the
 * single live window in a file-level pointer. The constructor stores itself there, and the
 * destructor clears the pointer only while it still names that window. fmRDirekcii() builds the
 * controls on first access, so a caller gets either null or a built window.
 */
#include "fmrdirekcii.h"

namespace kesp::registers {

namespace {
TfmRDirekcii *g_fmRDirekcii = nullptr;
}

TfmRDirekcii *fmRDirekcii()
{
    if (g_fmRDirekcii)
        g_fmRDirekcii->ensureBuilt();
    return g_fmRDirekcii;
}

// The register has five grid columns, with e-mail hidden, and no filters, so it gets no filter
// box. The report prints indexes 0 to 3 (city, postcode, address, phone) with shares 20, 8, 47 and
// 25, so e-mail is never printed.
RegisterDef TfmRDirekcii::definition()
{
    RegisterDef def;
    def.objectName = QStringLiteral("fmRDirekcii");
    def.caption = QStringLiteral("Регионални дирекции на ИА \"Главна инспекция по труда\"...");
    def.size = QSize(760, 520);
    def.sql = QStringLiteral("select REGIONALNA_DIREKCIA_CODE, GRAD, POSTENSKI_KOD, ADRES, "
                             "TELEFON, EL_POSHTA from REGIONALNI_DIREKCII "
                             "order by REGIONALNA_DIREKCIA_CODE");
    def.columns = {
        {QStringLiteral("Град"), QStringLiteral("GRAD"), QStringLiteral("GRAD"), 130},
        {QStringLiteral("П.К."),
         QStringLiteral("POSTENSKI_KOD"),
         QStringLiteral("POSTENSKI_KOD"),
         50},
        {QStringLiteral("Адрес"), QStringLiteral("ADRES"), QStringLiteral("ADRES"), 330},
        {QStringLiteral("Телефон"), QStringLiteral("TELEFON"), QStringLiteral("TELEFON"), 170},
        // Kept in the list, shown nowhere.
        {QStringLiteral("Ел. поща"),
         QStringLiteral("EL_POSHTA"),
         QStringLiteral("EL_POSHTA"),
         150,
         true},
    };
    def.reportName = QStringLiteral("rptDirekcii");
    def.reportTitle = QStringLiteral("Регионални дирекции на ИА \"Главна инспекция по труда\"");
    def.reportColumns = {0, 1, 2, 3};
    def.reportWidths = {20, 8, 47, 25};
    return def;
}

TfmRDirekcii::TfmRDirekcii(QWidget *parent, Build build)
    : RegisterWindow(definition(), parent, build)
{
    g_fmRDirekcii = this;
}

TfmRDirekcii::~TfmRDirekcii()
{
    // A later window may already have replaced the pointer, so clearing only this window's entry
    // keeps that later window reachable.
    if (g_fmRDirekcii == this)
        g_fmRDirekcii = nullptr;
}

} // namespace kesp::registers
