// Draws the notification editor with some of its checks failing into a PNG file, as the
// screen shows it. Run under a display: xvfb-run -a kesp_notification_screens /tmp
#include "application.h"
#include "database.h"
#include "fmdeklaracii.h"
#include "fmuvedomlenieedit.h"
#include "startup.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace kesp;

int main(int argc, char **argv)
{
    app::Application application(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    test::TestFiles files;
    app::Startup startup;
    if (!startup.run(files.delivered()))
        return 1;
    app::fmDeklaracii()->show();

    // A natural person with a seat but no telephone, representative or postal code, and
    // a personal number with a wrong check digit.
    storage::exec(
        storage::dmMain()->database(),
        QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE, DOCUMENT_TYPE, GODINA, "
                       "DEKLARACIA_DATA, UVED_IZH_NOMER, I_IMENA_FL, I_EIK, I_OBLAST_CODE, "
                       "I_OBSHTINA_CODE, I_GRAD_CODE, I_ULICA, I_ULICA_NOMER, I_EMAIL) values "
                       "(1, 2, 2010, '2010-01-15 10:00:00', '12/15.01.2010', 'Иван Петров "
                       "Иванов', '7501020011', 3, 302, 182, 'Приморска', '5', 'ivan@abv.bg')"));
    notification::TfmUvedomlenieEdit *editor = notification::fmUvedomlenieEdit();
    editor->viIOblast = 3;
    editor->viIObshtina = 302;
    QTimer::singleShot(300, editor, [editor, out] {
        // Left the way a person leaves it: the focus goes on and the checks run.
        editor->control<QLineEdit>(QStringLiteral("edtITelefon"))->setFocus();
        QTest::qWait(400);
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            QDir(out).filePath(QStringLiteral("notification-editor.png")));
        editor->done(0);
    });
    editor->EditItem(1);
    return 0;
}
