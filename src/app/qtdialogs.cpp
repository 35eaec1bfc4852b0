#include "qtdialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>

namespace kesp::app {

namespace {

QMessageBox::Icon toQt(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::Information:
        return QMessageBox::Information;
    case Dialogs::Icon::Warning:
        return QMessageBox::Warning;
    case Dialogs::Icon::Error:
        return QMessageBox::Critical;
    case Dialogs::Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

constexpr std::pair<Dialogs::Button, QMessageBox::StandardButton> kButtons[] = {
    {Dialogs::Ok, QMessageBox::Ok},
    {Dialogs::Cancel, QMessageBox::Cancel},
    {Dialogs::Yes, QMessageBox::Yes},
    {Dialogs::No, QMessageBox::No},
};

QString titleOr(const QString &title)
{
    return title.isEmpty() ? QtDialogs::defaultTitle() : title;
}

} // namespace

QString QtDialogs::defaultTitle()
{
    return QStringLiteral("КЕСП+");
}

QString QtDialogs::displayText(const QString &text)
{
    QString out = text;
    out.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

int QtDialogs::widestBox(const QScreen *screen)
{
    // The widest a message box makes itself on that screen, whatever its text asks for.
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    return screenWidth <= 1024 ? screenWidth : qMin(screenWidth - 480, 1000);
}

void QtDialogs::keepLinesWhole(QMessageBox &box)
{
    // A box wraps its text at about half the screen's width; the program breaks its lines
    // itself, so each line is kept whole while it fits the widest box the screen allows,
    // and only a longer line wraps, inside the box.
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!label)
        return;
    label->setWordWrap(true);
    const QFontMetrics metrics(label->font());
    int longestLine = 0;
    for (const QString &line : box.text().split(QLatin1Char('\n')))
        longestLine = qMax(longestLine, metrics.horizontalAdvance(line));
    // What the box needs beside the label: its margins, the icon and the gap after it.
    int beside = 0;
    if (QLayout *layout = box.layout()) {
        const QMargins m = layout->contentsMargins();
        beside += m.left() + m.right();
        const auto *grid = qobject_cast<QGridLayout *>(layout);
        const int gap = grid ? qMax(grid->horizontalSpacing(), 0) : qMax(layout->spacing(), 0);
        auto *icon = box.findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label"));
        if (icon && !icon->pixmap().isNull())
            beside += icon->sizeHint().width() + gap;
    }
    beside += label->contentsMargins().left() + label->contentsMargins().right();
    // With several screens the box may size itself for another screen than the one it
    // shows on: the narrowest limit holds wherever it goes.
    int widest = widestBox(box.screen());
    for (const QScreen *other : QGuiApplication::screens())
        widest = qMin(widest, widestBox(other));
    const int room = widest - beside - metrics.averageCharWidth();
    label->setMinimumWidth(qMax(0, qMin(longestLine + metrics.averageCharWidth(), room)));
}

void QtDialogs::prepare(QMessageBox &box,
                        Icon icon,
                        const QString &text,
                        int buttons,
                        Button defaultButton,
                        const QString &title)
{
    box.setIcon(toQt(icon));
    box.setWindowTitle(titleOr(title));
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(text));
    keepLinesWhole(box);
    QMessageBox::StandardButtons standard;
    for (const auto &[ours, qt] : kButtons)
        if (buttons & ours)
            standard |= qt;
    if (!standard)
        standard = QMessageBox::Ok;
    box.setStandardButtons(standard);
    for (const auto &[ours, qt] : kButtons)
        if (ours == defaultButton && (standard & qt))
            box.setDefaultButton(qt);
}

QWidget *QtDialogs::ownerWindow()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

Dialogs::Button QtDialogs::message(
    Icon icon, const QString &text, int buttons, Button defaultButton, const QString &title)
{
    QMessageBox box(ownerWindow());
    prepare(box, icon, text, buttons, defaultButton, title);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const auto &[ours, qt] : kButtons)
        if (pressed == qt)
            return ours;
    // Closed without a button: the refusing answer the box offers.
    if (buttons & Cancel)
        return Cancel;
    if (buttons & No)
        return No;
    return Ok;
}

namespace {
QString g_lastFolder;
} // namespace

QString QtDialogs::startFolder()
{
    if (!g_lastFolder.isEmpty())
        return g_lastFolder;
    // A home without a documents folder starts in the home folder, not wherever the
    // program happened to be started.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void QtDialogs::setStartFolder(const QString &folder)
{
    g_lastFolder = folder;
}

QString QtDialogs::placed(const QString &path)
{
    // No folder given: where the user chose last, else their documents folder.
    if (path.isEmpty())
        return startFolder();
    if (QFileInfo(path).isRelative())
        return QDir(startFolder()).filePath(path);
    return path;
}

QString QtDialogs::remembered(const QString &chosen, bool isFolder)
{
    if (!chosen.isEmpty())
        g_lastFolder = isFolder ? chosen : QFileInfo(chosen).absolutePath();
    return chosen;
}

namespace {

// The file list's dates in the dialog's own language: the list alone would write them in
// the machine's language, whatever the program speaks.
class LocalDates : public QIdentityProxyModel
{
public:
    LocalDates(const QLocale &locale, QObject *parent)
        : QIdentityProxyModel(parent)
        , m_locale(locale)
    {
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == kDateColumn)
            if (auto *files = qobject_cast<QFileSystemModel *>(sourceModel())) {
                const QDateTime changed = files->lastModified(mapToSource(index));
                return changed.isValid() ? m_locale.toString(changed, QLocale::ShortFormat)
                                         : QString();
            }
        return QIdentityProxyModel::data(index, role);
    }

private:
    static constexpr int kDateColumn = 3;
    QLocale m_locale;
};

QString chosenFile(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

} // namespace

std::unique_ptr<QFileDialog>
QtDialogs::fileDialog(const QString &title, const QString &path, const QString &filter)
{
    auto dialog =
        std::make_unique<QFileDialog>(ownerWindow(), titleOr(title), placed(path), filter);
    // Qt's own dialog everywhere: it speaks the program's language, a desktop's may not.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setProxyModel(new LocalDates(dialog->locale(), dialog.get()));
    return dialog;
}

QString QtDialogs::openFileName(const QString &title, const QString &dir, const QString &filter)
{
    const auto dialog = fileDialog(title, dir, filter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    return remembered(chosenFile(*dialog), false);
}

QString
QtDialogs::saveFileName(const QString &title, const QString &proposedPath, const QString &filter)
{
    const auto dialog = fileDialog(title, proposedPath, filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    return remembered(chosenFile(*dialog), false);
}

QString QtDialogs::existingDirectory(const QString &title, const QString &dir)
{
    const auto dialog = fileDialog(title, dir, QString());
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    return remembered(chosenFile(*dialog), true);
}

} // namespace kesp::app
