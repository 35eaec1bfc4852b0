/*
 * Describes the CAS register window to the shared RegisterWindow and keeps the process-wide
 * instance. fmCAS() completes a deferred build before handing the window out.
 */
#include "fmcas.h"

namespace kesp::registers {

namespace {
TfmCAS *g_fmCAS = nullptr;
}

TfmCAS *fmCAS()
{
    if (g_fmCAS)
        g_fmCAS->ensureBuilt();
    return g_fmCAS;
}

RegisterDef TfmCAS::definition()
{
    RegisterDef def;
    def.objectName = QStringLiteral("fmCAS");
    def.caption = QStringLiteral("Регистър на химичните агенти (CAS)...");
    def.size = QSize(720, 560);
    def.sql = QStringLiteral("select CAS_CODE, NOMER, HIM_AGENT from CAS order by CAS_CODE");
    // Only NOMER and HIM_AGENT get columns; CAS_CODE is selected and orders the rows but is not
    // shown.
    def.columns = {
        {QStringLiteral("Номер"), QStringLiteral("NOMER"), QStringLiteral("NOMER"), 100},
        {QStringLiteral("Наименование"),
         QStringLiteral("HIM_AGENT"),
         QStringLiteral("HIM_AGENT"),
         540},
    };
    def.textFilters = {
        {QStringLiteral("Номер"),
         QStringLiteral("edtKod"),
         QStringLiteral("KOD"),
         QStringLiteral("NOMER")},
        {QStringLiteral("Наименование"),
         QStringLiteral("edtIme"),
         QStringLiteral("NAIMENOVANIE"),
         QStringLiteral("HIM_AGENT")},
    };
    def.reportName = QStringLiteral("rptCAS");
    def.reportTitle = QStringLiteral("Регистър на химичните агенти (CAS)");
    def.reportFilterLabels = {QStringLiteral("Номер:"), QStringLiteral("Химичен агент:")};
    def.reportVariables = {QStringLiteral("Kod"), QStringLiteral("Naimenovanie")};
    // Indexes into columns; the widths pair with them in order and sum to 100.
    def.reportColumns = {0, 1};
    def.reportWidths = {18, 82};
    def.reportHeadings = {QStringLiteral("Номер"), QStringLiteral("Химичен агент")};
    return def;
}

TfmCAS::TfmCAS(QWidget *parent, Build build)
    : RegisterWindow(definition(), parent, build)
{
    // The newest window replaces any earlier one as the process-wide instance; the destructor
    // clears it only while it is still this one.
    g_fmCAS = this;
}

TfmCAS::~TfmCAS()
{
    if (g_fmCAS == this)
        g_fmCAS = nullptr;
}

} // namespace kesp::registers
