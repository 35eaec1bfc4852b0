/*
 * Describes the КИД 2008 register of economic activities to RegisterWindow and keeps the
 * process-wide instance, which fmKid() builds on first demand.
 */
#include "fmkid.h"

namespace kesp::registers {

namespace {
TfmKid *g_fmKid = nullptr;
}

TfmKid *fmKid()
{
    if (g_fmKid)
        g_fmKid->ensureBuilt();
    return g_fmKid;
}

RegisterDef TfmKid::definition()
{
    RegisterDef def;
    def.objectName = QStringLiteral("fmKid");
    def.caption = QStringLiteral("Регистър на икономическите дейности (КИД 2008)...");
    def.size = QSize(720, 560);
    // KID_CODE is selected and orders the rows but has no column of its own.
    def.sql = QStringLiteral("select KID_CODE, KOD, NAIMENOVANIE from KID order by KID_CODE");
    def.columns = {
        {QStringLiteral("Код"), QStringLiteral("KOD"), QStringLiteral("KOD"), 80},
        {QStringLiteral("Наименование"),
         QStringLiteral("NAIMENOVANIE"),
         QStringLiteral("NAIMENOVANIE"),
         560},
    };
    // Two text filters, by code and by name, with the report's labels and variables below in the
    // same order.
    def.textFilters = {
        {QStringLiteral("Код"),
         QStringLiteral("edtKod"),
         QStringLiteral("KOD"),
         QStringLiteral("KOD")},
        {QStringLiteral("Наименование"),
         QStringLiteral("edtIme"),
         QStringLiteral("NAIMENOVANIE"),
         QStringLiteral("NAIMENOVANIE")},
    };
    def.reportName = QStringLiteral("rptKID");
    def.reportTitle = QStringLiteral("Регистър на иконимическите дейности (КИД 2008)");
    def.reportFilterLabels = {QStringLiteral("Код:"), QStringLiteral("Наименование:")};
    def.reportVariables = {QStringLiteral("Kod"), QStringLiteral("Naimenovanie")};
    def.reportColumns = {0, 1};
    // 15 and 85 split the report between the two columns; they sum to 100.
    def.reportWidths = {15, 85};
    return def;
}

TfmKid::TfmKid(QWidget *parent, Build build)
    : RegisterWindow(definition(), parent, build)
{
    g_fmKid = this;
}

TfmKid::~TfmKid()
{
    // Clears the global only while it still points here, so a later window stays registered.
    if (g_fmKid == this)
        g_fmKid = nullptr;
}

} // namespace kesp::registers
