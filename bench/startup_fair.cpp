// The fair yardstick for start-up: the least a program must do to show what the register
// shows at its first paint. A main window of the program's size with the same menu bar,
// the same seven columns filled through QtSql from the given file's first screenful (the
// newest documents, with their province and settlement names) and a status bar; ended
// right after its first paint, as startup_kesp is. startup_fair FILE
// With KESP_STARTUP_TRACE set, prints when the window was first painted, as startup_kesp
// does; with KESP_STARTUP_SHOT=DIR, saves the window as DIR/fair.png instead of ending.

#include "firstpaint.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenuBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QStatusBar>
#include <QTableView>

#include <cstdio>

namespace {

using kesp::bench::trace;

// The register's menus and their items, as the program names them.
void buildMenu(QMenuBar *bar)
{
    const struct
    {
        const char *menu;
        std::initializer_list<const char *> items; // null: a separator
    } menus[] = {
        {"Програма", {"Изход"}},
        {"Номенклатури",
         {"Регистър на иконимическите дейности (КИД 2008)...",
          "Регистър на химичните агенти (CAS)...",
          "Регистър на населените места (ЕКАТТЕ)..."}},
        {"Инструменти",
         {"Подписване с УЕП...",
          nullptr,
          "Отпечатване на непопълнена бланка за Декларация...",
          "Отпечатване на непопълнена бланка за Уведомление...",
          "Отпечатване на работен вариант на избраната декларация...",
          "Сравняване с предходна...",
          nullptr,
          "Импортиране на декларация от XML..."}},
        {"Помощ",
         {"Регионални дирекции на ИА \"Главна инспекция по труда\"...",
          nullptr,
          "Отдалечен достъп до този компютър...",
          nullptr,
          "За програмата..."}},
    };
    for (const auto &m : menus) {
        QMenu *menu = bar->addMenu(QString::fromUtf8(m.menu));
        for (const char *item : m.items) {
            if (item)
                menu->addAction(QString::fromUtf8(item));
            else
                menu->addSeparator();
        }
    }
}

// The seven columns the register shows, newest first, for the rows a screen holds.
const char kFirstScreenful[] =
    "select d.GODINA, case d.DOCUMENT_TYPE when 1 then 'Декларация' "
    "when 2 then 'Уведомление' end, "
    "case when d.I_NAIMENOVANIE_UL is null or d.I_NAIMENOVANIE_UL = '' then d.I_IMENA_FL "
    "else d.I_NAIMENOVANIE_UL end, d.I_EIK, o.NAIMENOVANIE, g.NAIMENOVANIE, "
    "substr(d.DEKLARACIA_DATA, 9, 2) || '.' || substr(d.DEKLARACIA_DATA, 6, 2) || '.' || "
    "substr(d.DEKLARACIA_DATA, 1, 4) || ' г.' "
    "from DEKLARACIA d "
    "left outer join OBLASTI o on o.OBLAST_CODE = d.I_OBLAST_CODE "
    "left outer join GRADOVE g on g.GRAD_CODE = d.I_GRAD_CODE "
    "order by d.DEKLARACIA_DATA desc, d.DEKLARACIA_CODE limit 30";

} // namespace

int main(int argc, char **argv)
{
    if (!kesp::bench::startedWithFile(argc, argv))
        return 2;
    QApplication app(argc, argv);
    trace("application");

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
        return 1;
    }

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("КЕСП+"));
    buildMenu(window.menuBar());

    QSqlQueryModel model;
    model.setQuery(QString::fromUtf8(kFirstScreenful), db);
    if (model.lastError().isValid()) {
        std::fprintf(stderr, "%s\n", qPrintable(model.lastError().text()));
        return 1;
    }
    const char *const titles[] = {"Година",
                                  "Тип",
                                  "Юридическо / Физическо лице",
                                  "ЕИК / ЕГН",
                                  "Област",
                                  "Град / Село",
                                  "Последна редакция"};
    const int widths[] = {53, 76, 217, 87, 118, 121, 121};
    for (int i = 0; i < int(std::size(titles)); ++i)
        model.setHeaderData(i, Qt::Horizontal, QString::fromUtf8(titles[i]));

    auto *grid = new QTableView;
    grid->setModel(&model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setAlternatingRowColors(true);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < int(std::size(widths)); ++i)
        grid->setColumnWidth(i, widths[i]);
    grid->selectRow(0);
    window.setCentralWidget(grid);
    window.statusBar();
    window.setFixedSize(850, 532 + window.menuBar()->sizeHint().height());
    trace("window");

    kesp::bench::FirstPaint watcher;
    if (qEnvironmentVariableIsSet("KESP_STARTUP_SHOT"))
        watcher.instead = [&window] {
            QTimer::singleShot(500, [&window] {
                window.grab().save(
                    QDir(qEnvironmentVariable("KESP_STARTUP_SHOT")).filePath("fair.png"));
                _exit(0);
            });
        };
    window.installEventFilter(&watcher);
    window.show();
    return QApplication::exec();
}
