/*
 * Describes the settlements register, with each settlement's district and municipality names
 * joined in, and keeps the process-wide instance, which fmGradove() builds on demand.
 */
#include "fmgradove.h"

namespace kesp::registers {

namespace {
TfmGradove *g_fmGradove = nullptr;
}

TfmGradove *fmGradove()
{
    if (g_fmGradove)
        g_fmGradove->ensureBuilt();
    return g_fmGradove;
}

RegisterDef TfmGradove::definition()
{
    RegisterDef def;
    def.objectName = QStringLiteral("fmGradove");
    def.caption = QStringLiteral("Регистър на населените места (ЕКАТТЕ)...");
    def.size = QSize(720, 560);
    // Outer joins: a settlement shows also when its district or municipality is missing.
    // Rows that tie on the sorted column keep district, municipality, name order.
    def.sql = QStringLiteral(
        "select g.GRAD_CODE, g.TIP_CODE, g.NAIMENOVANIE as NAIMENOVANIE, g.OBLAST_CODE, "
        "g.OBSHTINA_CODE, o.NAIMENOVANIE as OBLAST, ob.NAIMENOVANIE as OBSHTINA "
        "from GRADOVE g "
        "left join OBLASTI o on o.OBLAST_CODE = g.OBLAST_CODE "
        "left join OBSHTINI ob on ob.OBSHTINA_CODE = g.OBSHTINA_CODE "
        "where (cast(:KOD as integer) is null or g.OBLAST_CODE = :KOD) "
        "order by o.NAIMENOVANIE, ob.NAIMENOVANIE, g.NAIMENOVANIE");
    // The qualified names in the second entry match the query's aliases g, o and ob. The third
    // entry is the name the result carries, which keeps the three NAIMENOVANIE columns apart.
    def.columns = {
        {QStringLiteral("Област"), QStringLiteral("o.NAIMENOVANIE"), QStringLiteral("OBLAST"), 200},
        {QStringLiteral("Община"),
         QStringLiteral("ob.NAIMENOVANIE"),
         QStringLiteral("OBSHTINA"),
         200},
        {QStringLiteral("Град / Село"),
         QStringLiteral("g.NAIMENOVANIE"),
         QStringLiteral("NAIMENOVANIE"),
         240},
    };
    // Unlike the CAS and KID queries, this one takes a district code, :KOD.
    def.districtFilter = true;
    def.districtLabel = QStringLiteral("Област");
    def.textFilters = {
        {QStringLiteral("Град / Село"),
         QStringLiteral("edtIme"),
         QStringLiteral("NAIMENOVANIE"),
         QStringLiteral("NAIMENOVANIE")},
    };
    def.reportName = QStringLiteral("rptNasMesta");
    def.reportTitle = QStringLiteral("Регистър на населените места (ЕКАТТЕ)");
    def.reportFilterLabels = {QStringLiteral("Област:"), QStringLiteral("Град / Село:")};
    def.reportVariables = {QStringLiteral("Oblast"), QStringLiteral("Grad")};
    // All three columns print, at widths that sum to 100.
    def.reportColumns = {0, 1, 2};
    def.reportWidths = {33, 33, 34};
    return def;
}

TfmGradove::TfmGradove(QWidget *parent, Build build)
    : RegisterWindow(definition(), parent, build)
{
    // The newest window becomes the process-wide one; the destructor clears it only while it still
    // points here.
    g_fmGradove = this;
}

TfmGradove::~TfmGradove()
{
    if (g_fmGradove == this)
        g_fmGradove = nullptr;
}

} // namespace kesp::registers
