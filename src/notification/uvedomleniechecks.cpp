/*
 * Decides the eight notification checks over a row given as a map from column to value.
 * uvedomlenieChecks holds each check's texts and the names of the controls it marks, in the same
 * order as the results of evaluateUvedomlenie. CheckUvedomlenie joins the list texts of the failed
 * checks, and its database overload first reads the row by code. Column names are matched exactly
 * first, then without regard to case.
 */
#include "uvedomleniechecks.h"

#include "errors.h"
#include "identifiers.h"
#include "tablewriter.h"

namespace kesp::notification {

namespace {

// The exact match is tried first; the case-blind search is a linear pass over the map. A missing
// column gives an invalid value, which counts as null.
QVariant valueOf(const QVariantMap &row, const char *column)
{
    const QString name = QLatin1String(column);
    const auto it = row.constFind(name);
    if (it != row.constEnd())
        return *it;
    for (auto i = row.constBegin(); i != row.constEnd(); ++i)
        if (i.key().compare(name, Qt::CaseInsensitive) == 0)
            return *i;
    return {};
}

bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Not null and not empty once the blanks are trimmed away.
bool filled(const QVariantMap &row, const char *column)
{
    const QVariant v = valueOf(row, column);
    // Example: a value of two blanks fails here but passes notEmpty.
    return !isNull(v) && !v.toString().trimmed().isEmpty();
}

// Not null and not the empty text: blanks count as content.
bool notEmpty(const QVariantMap &row, const char *column)
{
    const QVariant v = valueOf(row, column);
    return !isNull(v) && !v.toString().isEmpty();
}

bool present(const QVariantMap &row, const char *column)
{
    // Any non-null value passes, the empty text included.
    return !isNull(valueOf(row, column));
}

} // namespace

const std::array<UvedomlenieCheck, 8> &uvedomlenieChecks()
{
    // Built once, on the first call. An entry with an empty screen text takes its list text, so
    // only check 2 shows a text of its own.
    static const std::array<UvedomlenieCheck, 8> checks = [] {
        const QString names2 = QStringLiteral(
            " - Задължително е попълването на \"Име / наименование на задълженото лице\" - в "
            "едно от двете полета (за физическо или юридическо лице съответно)!");
        std::array<UvedomlenieCheck, 8> c{{
            {1,
             QStringLiteral(" - Въведеният \"ЕИК / ЕГН\" трябва да отговаря на формулата за "
                            "проверка на коректност!"),
             {},
             {QStringLiteral("edtI_EIK")}},
            {2,
             names2,
             // The editor's own copy of the text lost a blank.
             QStringLiteral(" - Задължително е попълването на \"Име / наименование на "
                            "задълженото лице\" - в едно от двете полета (за физическо или "
                            "юридическолице съответно)!"),
             {QStringLiteral("edtIImenaFL"), QStringLiteral("edtIImeUL")}},
            {3,
             QStringLiteral(" - Поне едно от двете полета \"Ж.К.\" и \"Улица\" в секцията "
                            "\"Седалище и адрес на управление\" трябва да бъде попълнено"),
             {},
             {QStringLiteral("edtIJK"), QStringLiteral("edtIStreet")}},
            {4,
             QStringLiteral(" - Полетата \"Област\", \"Община\" и \"Град\" са задължителни!"),
             {},
             {QStringLiteral("cbIOblast"),
              QStringLiteral("cbIGrad"),
              QStringLiteral("lcb_I_OBSHTINA")}},
            {5,
             QStringLiteral(" - Полетато \"Пощенски Код\" е задължително!"),
             {},
             {QStringLiteral("edtISedalishtePK")}},
            {6,
             QStringLiteral(" -  Поне едно от двете полета \"№\" и \"Блок\" в секцията "
                            "\"Седалище и адрес на управление\" трябва да бъде попълнено!"),
             {},
             {QStringLiteral("edtIUlicaNo"), QStringLiteral("edtIBlok")}},
            {7,
             QStringLiteral(" - Полето \"Тел. / Факс\" е задължително!"),
             {},
             {QStringLiteral("edtITelefon")}},
            {8,
             QStringLiteral(" - Полето \"Управляващ и представляващ дружеството, организацията, "
                            "търговеца\" е задължително!"),
             {},
             {QStringLiteral("edtUvedPredstavliavasht")}},
        }};
        for (UvedomlenieCheck &check : c)
            if (check.screenText.isEmpty())
                check.screenText = check.listText;
        return c;
    }();
    return checks;
}

bool CheckEIKEGN(const QString &EIK, bool chujdenec)
{
    // 9 or 13 characters go to the EIK check and 10 to the ЕГН check; any other length, the empty
    // text included, fails.
    switch (EIK.size()) {
    case 9:
    case 13:
        return CheckEIK(EIK);
    case 10:
        // The help text asks a foreigner for the ЛНЧ, so it must be accepted.
        return CheckEGN(EIK) == EgnValid || (chujdenec && CheckLNCh(EIK));
    default:
        return false;
    }
}

std::array<bool, 8> evaluateUvedomlenie(const QVariantMap &row)
{
    const QVariant eik = valueOf(row, "I_EIK");
    const QVariant chujdenec = valueOf(row, "IS_CHUJDENEC");
    // Element i is check i + 1 of uvedomlenieChecks. A null ЕИК is checked as empty text and
    // fails, and a null foreigner flag counts as false. The street needs only to be non-empty, so
    // a street of blanks passes check 3 while a complex of blanks does not. Codes need only be
    // present, so a code of 0 passes check 4.
    return {
        CheckEIKEGN(isNull(eik) ? QString() : eik.toString(),
                    !isNull(chujdenec) && chujdenec.toBool()),
        filled(row, "I_NAIMENOVANIE_UL") || filled(row, "I_IMENA_FL"),
        filled(row, "I_JILISHTEN_KOMPLEKS") || notEmpty(row, "I_ULICA"),
        present(row, "I_OBLAST_CODE") && present(row, "I_OBSHTINA_CODE") &&
            present(row, "I_GRAD_CODE"),
        present(row, "I_POSHTENSKI_KOD"),
        filled(row, "I_ULICA_NOMER") || filled(row, "I_BLOK_NO"),
        filled(row, "I_TELEFON"),
        filled(row, "UVED_PREDSTAVLIAVASHT"),
    };
}

QString CheckUvedomlenie(const QVariantMap &row)
{
    const std::array<bool, 8> passed = evaluateUvedomlenie(row);
    QString result;
    for (std::size_t i = 0; i < passed.size(); ++i) {
        // Passed checks add nothing, so a row that passes all eight gives the empty text.
        if (passed[i])
            continue;
        // Failed texts are separated by "\n\r", the same pair the window's questions use.
        if (!result.isEmpty())
            result += QStringLiteral("\n\r");
        result += uvedomlenieChecks()[i].listText;
    }
    return result;
}

QString CheckUvedomlenie(const QSqlDatabase &db, int code)
{
    // A code with no row raises a DatabaseError instead of returning a text.
    const QVariantMap row = storage::readRow(db, QStringLiteral("DEKLARACIA"), code);
    if (row.isEmpty())
        throw DatabaseError(
            QStringLiteral("Уведомление с код %1 не съществува в базата от данни.").arg(code));
    return CheckUvedomlenie(row);
}

const QStringList &uvedomlenieColumns()
{
    // Built once, on the first call, and shared by every caller.
    static const QStringList columns{
        QStringLiteral("DEKLARACIA_DATA"),
        QStringLiteral("UVED_IZH_NOMER"),
        QStringLiteral("GODINA"),
        QStringLiteral("I_NAIMENOVANIE_UL"),
        QStringLiteral("I_IMENA_FL"),
        QStringLiteral("IS_CHUJDENEC"),
        QStringLiteral("UVED_PREDSTAVLIAVASHT"),
        QStringLiteral("I_EIK"),
        QStringLiteral("I_OBLAST_CODE"),
        QStringLiteral("I_OBSHTINA_CODE"),
        QStringLiteral("I_GRAD_CODE"),
        QStringLiteral("I_POSHTENSKI_KOD"),
        QStringLiteral("I_JILISHTEN_KOMPLEKS"),
        QStringLiteral("I_ULICA"),
        QStringLiteral("I_ULICA_NOMER"),
        QStringLiteral("I_BLOK_NO"),
        QStringLiteral("I_BLOK_VHOD"),
        QStringLiteral("I_BLOK_ETAJ"),
        QStringLiteral("I_BLOK_APARTAMENT"),
        QStringLiteral("I_TELEFON"),
        QStringLiteral("I_EMAIL"),
        QStringLiteral("DOCUMENT_TYPE"),
    };
    return columns;
}

} // namespace kesp::notification
