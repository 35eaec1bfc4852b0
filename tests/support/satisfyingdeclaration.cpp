#include "satisfyingdeclaration.h"

#include "columncatalogue.h"
#include "database.h"
#include "tablewriter.h"

namespace kesp::test {

QVariantMap satisfyingValues()
{
    return {
        {"GODINA", 2010},
        {"I_SAMOSTO_NAEMAT_RAB", true},
        {"I_NAIMENOVANIE_UL", "Строй Инвест ООД"},
        {"I_EIK", "175012341"},
        {"I_OBLAST_CODE", 22},
        {"I_OBSHTINA_CODE", 2246},
        {"I_GRAD_CODE", 68134},
        {"I_POSHTENSKI_KOD", 1000},
        {"I_ULICA", "Витоша"},
        {"I_ULICA_NOMER", "15"},
        {"I_LK_IMENA", "Петя Георгиева Колева"},
        {"I_LK_DLAJNOST", "Технически сътрудник"},
        {"I_LK_TEL_FAKS", "02 981 00 00"},
        {"II_NAIMENOVANIE", "Строй Инвест ООД"},
        {"II_OBLAST_CODE", 22},
        {"II_OBSHTINA_CODE", 2246},
        {"II_GRAD_CODE", 68134},
        {"II_POSHTENSKI_KOD", 1000},
        {"II_ULICA", "Витоша"},
        {"II_RAKOVODITEL_IMENA", "Иван Петров Иванов"},
        {"II_RAKOVODITEL_DLAJNOST", "Управител"},
        {"II_RAKOVODITEL_TELEFON", "02 981 00 01"},
        {"II_PERSONAL_BROI", 2},
        {"II_NAETI_LICA", 15},
        {"II_NAETI_O", 10},
        {"II_NAETI_M", 6},
        {"II_NAETI_J", 4},
        {"II_NAETI_SROCHNO_O", 2},
        {"II_NAETI_SROCHNO_M", 1},
        {"II_NAETI_SROCHNO_J", 1},
        {"II_NAETI_DR_LICE_O", 5},
        {"II_NAETI_DR_LICE_M", 3},
        {"II_NAETI_DR_LICE_J", 2},
    };
}

QVariantMap satisfyingDetails()
{
    const QVariantMap manager{{"IMENA", "Иван Петров Иванов"},
                              {"DLAJNOST", "Управител"},
                              {"TIP_DLAJNOST", 3},
                              {"IS_PODAVASHT", true}};
    // Building activity 41.20 of the delivered register.
    const QVariantMap activity{{"KID_CODE", 501},
                               {"KID_KOD", "41.20"},
                               {"KID_TEKST", "Строителство на жилищни и нежилищни сгради"}};
    return {{"I_UPRAVLIAVASHTI", QVariantList{manager}},
            {"II_KID", QVariantList{activity}},
            {"II_PODRAZDELENIEA", QVariantList{}}};
}

void writeSatisfyingDeclaration(const QSqlDatabase &db,
                                int code,
                                const QVariantMap &changes,
                                const QVariantMap &details)
{
    QVariantMap values = satisfyingValues();
    values.insert(changes);
    QVariantMap rows[2];
    const char *tables[2] = {"DEKLARACIA", "DEKLARACIA2"};
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        for (int i = 0; i < 2; ++i)
            if (storage::ColumnCatalogue::find(QLatin1String(tables[i]), it.key()))
                rows[i].insert(it.key(), it.value());
    storage::WriteTransaction tx(db);
    for (int i = 0; i < 2; ++i) {
        rows[i].insert(QStringLiteral("DEKLARACIA_CODE"), code);
        storage::insertRow(db, QLatin1String(tables[i]), rows[i]);
    }
    QVariantMap lists = satisfyingDetails();
    lists.insert(details);
    for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
        for (const QVariant &v : it.value().toList()) {
            QVariantMap detail = v.toMap();
            if (!detail.contains(QStringLiteral("DEKLARACIA_CODE")))
                detail.insert(QStringLiteral("DEKLARACIA_CODE"), code);
            storage::insertRow(db, it.key(), detail);
        }
    }
    tx.commit();
}

} // namespace kesp::test
