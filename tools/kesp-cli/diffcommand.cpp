/*
 * Compares two declarations stored in one database file and prints their differences as
 * tab-separated lines. diffCommand parses the file and two codes, with --force allowed anywhere,
 * then opens both through openDeclaration, which refuses missing codes and notifications.
 * Declarations of different obliged persons are refused unless forced. compareDocuments produces
 * the differences, and oneField keeps each value on a single line so the columns stay aligned.
 */
#include "diffcommand.h"

#include "declarationdocument.h"
#include "dialogs.h"
#include "documentcomparison.h"
#include "errors.h"
#include "tdmmain.h"
#include "usage.h"

#include <QTextStream>

using namespace kesp;

namespace {

// kSame also covers changes for which a notification suffices, not only no changes.
constexpr int kSame = 0;
constexpr int kDifferent = 1;
constexpr int kCannotCompare = 2;

// A field's text on one line of its own: line breaks and tabs become blanks.
QString oneField(QString text)
{
    // The pair is replaced first so a CRLF break becomes one blank, not two; for example
    // "a\r\nb\tc" becomes "a b\tc" and then "a b c".
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (const QChar c : {QLatin1Char('\r'), QLatin1Char('\n'), QLatin1Char('\t')})
        text.replace(c, QLatin1Char(' '));
    return text;
}

void openDeclaration(storage::DeclarationDocument &document, int code)
{
    document.open(code);
    if (!document.exists())
        throw DatabaseError(
            QStringLiteral("Декларация с код %1 не съществува в базата от данни.").arg(code));
    if (document.value(QStringLiteral("DOCUMENT_TYPE")).toInt() == 2)
        throw DatabaseError(QStringLiteral("Документът с код %1 е уведомление; сравняват се "
                                           "само декларации.")
                                .arg(code));
}

} // namespace

int diffCommand(const QStringList &args)
{
    QStringList positional = args;
    // removeAll drops every --force, so the flag may stand anywhere and may repeat.
    const bool force = positional.removeAll(QStringLiteral("--force")) > 0;
    bool ok1 = false;
    bool ok2 = false;
    // value returns an empty string past the end, and its toInt fails, so too few arguments reach
    // the usage message instead of an out-of-range read.
    const int before = positional.value(1).toInt(&ok1);
    const int after = positional.value(2).toInt(&ok2);
    if (positional.size() != 3 || !ok1 || !ok2) {
        QTextStream(stderr) << cli::kUsage;
        return kCannotCompare;
    }

    // The boxes an upgrade on opening would show go to standard error.
    RecordingDialogs quiet;
    quiet.onShown = [](const RecordingDialogs::Shown &s) {
        QTextStream(stderr) << oneField(s.text) << Qt::endl;
    };
    setDialogs(&quiet);
    try {
        storage::TdmMain dm(positional.at(0));
        storage::DeclarationDocument a(dm.database());
        storage::DeclarationDocument b(dm.database());
        openDeclaration(a, before);
        openDeclaration(b, after);
        const QString eikA = a.value(QStringLiteral("I_EIK")).toString();
        const QString eikB = b.value(QStringLiteral("I_EIK")).toString();
        // I_EIK is compared as text, so two empty values count as the same person.
        if (eikA != eikB && !force) {
            QTextStream(stderr) << QStringLiteral("Декларациите са на различни задължени лица "
                                                  "(ЕИК / ЕГН %1 и %2); за сравняване въпреки "
                                                  "това добавете --force.")
                                       .arg(eikA, eikB)
                                << Qt::endl;
            return kCannotCompare;
        }
        const storage::DocumentComparison c = storage::compareDocuments(a, b);
        QTextStream out(stdout);
        for (const storage::DocumentDifference &d : c.differences)
            out << oneField(d.page) << '\t' << oneField(d.item) << '\t' << oneField(d.caption)
                << '\t' << oneField(d.before) << '\t' << oneField(d.after) << '\n';
        out.flush();
        return c.notificationSuffices() ? kSame : kDifferent;
    } catch (const Error &e) {
        QTextStream(stderr) << e.message() << Qt::endl;
        return kCannotCompare;
    }
}
